#include "TReadmePage.h"

#include "ReadmeText.h"
#include "WindowControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TReadmePage::TReadmePage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ReadmeSheet"));
    auto *band = new QWidget(this);
    band->setFixedHeight(41);
    Label5 = MakeLabel(band, "Label5", QStringLiteral("Firmware Update Instructions"));
    Label5->setFont(UiFont(10, true));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(8, 0, 8, 0);
    bandLayout->addWidget(Label5);

    ReadmeMemo = MakeTextBox(this, "ReadmeMemo", FixedFont(9));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(ReadmeMemo, 1);
}

void TReadmePage::ShowInstructions() {
    ReadmeMemo->clear();
    LoadReadme(QStringLiteral("readme.txt"), ReadmeMemo);
}

void TReadmePage::LoadReadme(const QString &fileName, QPlainTextEdit *memo) {
    const QStringList lines = ReadReadmeLines(fileName);
    if (lines.isEmpty())
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    if (memo->document()->isEmpty())
        memo->setPlainText(text);
    else
        memo->appendPlainText(text);
}
