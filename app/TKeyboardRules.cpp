#include "TKeyboardRules.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

bool IsPlainEnter(const QKeyEvent *event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

} // namespace

TKeyboardRules::TKeyboardRules(QWidget &window, QTabWidget &pages, QList<QWidget *> tabOrder,
                               QPushButton &defaultButton, QPushButton &escapeButton)
    : QObject(nullptr), Window(window), Pages(pages), TabOrder(std::move(tabOrder)),
      EscapeButton(escapeButton), DefaultBtn(&defaultButton) {
    DefaultBtn->setDefault(true);
    for (QWidget *control : TabOrder) {
        if (qobject_cast<QPlainTextEdit *>(control))
            TextBoxes.append(control);
        if (auto *button = qobject_cast<QPushButton *>(control))
            Buttons.append(button);
        if (auto *scrolling = qobject_cast<QAbstractScrollArea *>(control))
            ScrollAreas.append(scrolling->viewport());
    }
    for (qsizetype i = 1; i < TabOrder.size(); ++i)
        QWidget::setTabOrder(TabOrder[i - 1], TabOrder[i]);
    // The text boxes and the list claim some keys for themselves; the window's commands win.
    // The rules also follow the focus of every control, and what becomes of the buttons.
    for (QWidget *control : TabOrder)
        control->installEventFilter(this);
    // A click into a control that has the focus already puts it there anew, by the user.
    for (QWidget *area : ScrollAreas)
        area->installEventFilter(this);
}

TKeyboardRules::~TKeyboardRules() {
    for (QWidget *control : TabOrder)
        control->removeEventFilter(this);
    for (QWidget *area : ScrollAreas)
        area->removeEventFilter(this);
}

void TKeyboardRules::FocusFirstControl() {
    const QWidget *page = Pages.currentWidget();
    for (QWidget *control : TabOrder)
        if (page && page->isAncestorOf(control) && control->isEnabled() &&
            control->isVisibleTo(&Window) && (control->focusPolicy() & Qt::TabFocus)) {
            // Put there by the program, even when the focus is there already.
            FocusByUser = false;
            control->setFocus(Qt::OtherFocusReason);
            UpdateDefaultButton();
            return;
        }
}

void TKeyboardRules::MakeTheDefault(QPushButton &button) {
    DefaultBtn = &button;
    button.setEnabled(true);
    button.setVisible(true);
    button.setFocus();
    UpdateDefaultButton();
}

QPushButton *TKeyboardRules::EnterButton() const {
    if (FocusByUser) {
        // In a text box the user clicked into, Enter starts a new line.
        if (TextBoxHasFocus())
            return nullptr;
        if (auto *focused = qobject_cast<QPushButton *>(Window.focusWidget()))
            return focused;
    }
    return DefaultBtn;
}

void TKeyboardRules::PressEnterButton() {
    QPushButton *button = EnterButton();
    if (button && button->isVisible() && button->isEnabled())
        button->click();
}

void TKeyboardRules::UpdateDefaultButton() {
    QPushButton *target = EnterButton();
    if (target && (!target->isEnabled() || !target->isVisibleTo(&Window)))
        target = nullptr;
    for (QPushButton *button : Buttons)
        button->setDefault(button == target);
}

void TKeyboardRules::ControlFocusIn(QWidget *control, Qt::FocusReason reason) {
    QWidget *const left = LastFocus;
    LastFocus = control;
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // The toolkit hands the focus on along the tab order when the control that had it is
        // disabled or hidden; no button is to catch it that way.
        if (left && left != control && (!left->isEnabled() || !left->isVisibleTo(&Window))) {
            FocusFirstControl();
            return;
        }
        FocusByUser = true;
        break;
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        FocusByUser = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // back where it was, put there as it was
    default:
        FocusByUser = false;
        break;
    }
    UpdateDefaultButton();
}

bool TKeyboardRules::IsTextBox(const QObject *control) const {
    for (const QWidget *textBox : TextBoxes)
        if (control == textBox)
            return true;
    return false;
}

bool TKeyboardRules::TextBoxHasFocus() const {
    const QWidget *focus = Window.focusWidget();
    if (!focus)
        return false;
    for (const QWidget *textBox : TextBoxes)
        if (focus == textBox || textBox->isAncestorOf(focus))
            return true;
    return false;
}

bool TKeyboardRules::WindowKeyPress(QKeyEvent *event) {
    // Enter presses the button EnterButton names, Esc the Esc button; inside a text box the user
    // put the focus into, Esc does nothing.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (IsPlainEnter(event)) {
        event->accept();
        PressEnterButton();
        return true;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        event->accept();
        if (!(TextBoxHasFocus() && FocusByUser) && EscapeButton.isVisible() &&
            EscapeButton.isEnabled())
            EscapeButton.click();
        return true;
    }
    return false;
}

bool TKeyboardRules::IsWindowShortcut(const QKeyEvent *event) const {
    // The commands the window took in (QWidget::addAction): their shortcuts are the window's.
    const QKeySequence pressed(event->keyCombination());
    for (const QAction *action : Window.actions())
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true;
    return false;
}

bool TKeyboardRules::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Left unaccepted, the override lets the window's shortcut run instead of the
        // control's key.
        if (IsWindowShortcut(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::KeyPress:
        // In a text box the program put the focus into, Enter moves on as anywhere else.
        if (IsTextBox(watched) && !FocusByUser && IsPlainEnter(static_cast<QKeyEvent *>(event))) {
            PressEnterButton();
            return true;
        }
        break;
    case QEvent::FocusIn:
        ControlFocusIn(static_cast<QWidget *>(watched),
                       static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::MouseButtonPress:
        FocusByUser = true;
        UpdateDefaultButton();
        break;
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        UpdateDefaultButton();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
