#include "WindowControls.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>

namespace {

QFont MakeFont(const QStringList &families, int pointSize, bool bold) {
    QFont font(families.front(), pointSize);
    font.setFamilies(families);
    font.setBold(bold);
    return font;
}

} // namespace

QFont UiFont(int pointSize, bool bold) {
    return MakeFont({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                     QStringLiteral("DejaVu Sans")},
                    pointSize, bold);
}

QFont FixedFont(int pointSize) {
    return MakeFont({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                     QStringLiteral("DejaVu Sans Mono")},
                    pointSize, false);
}

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, QSize size) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size);
    // Enter is dealt out by the window (TKeyboardRules): an auto-default button would also drop
    // its default mark whenever it loses the focus outside a dialog.
    button->setAutoDefault(false);
    return button;
}

QPlainTextEdit *MakeTextBox(QWidget *parent, const char *name, const QFont &font,
                            QPlainTextEdit *memo) {
    if (memo)
        memo->setParent(parent);
    else
        memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setFont(font);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control; Enter stays in the box.
    memo->setTabChangesFocus(true);
    return memo;
}
