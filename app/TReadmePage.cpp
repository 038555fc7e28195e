/*
 * Builds the instructions page from top to bottom: a heading band, a notice shown when the folder
 * is no firmware package, a seal line and a text box holding the readme. ShowInstructions reloads
 * the readme and decides from the current folder whether the notice shows. OpenPackageBtnClick
 * asks for a folder through the services and makes it current. It then reloads and emits
 * PackageOpened so other parts read the new folder. ShowSeal is called from outside with whatever
 * text the seal check produces.
 */
#include "TReadmePage.h"

#include "Guarded.h"
#include "ReadmeText.h"
#include "WindowControls.h"

#include "PackageFolder.h"
#include "TCurrentDirectory.h"
#include "TFolderChooser.h"
#include "TMessageBox.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns the path's native bytes into text through the local file-name encoding, with the
// platform's separators, for use in messages.
QString ShownPath(const std::filesystem::path &path) {
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path.native())));
}

} // namespace

TReadmePage::TReadmePage(const TMainFormServices &services, TExceptionHandler &exceptions,
                         QWidget *parent)
    : QWidget(parent), Service(services), Exceptions(exceptions) {
    setObjectName(QStringLiteral("ReadmeSheet"));
    auto *band = new QWidget(this);
    band->setFixedHeight(41);
    Label5 = MakeLabel(band, "Label5", tr("Firmware Update Instructions"));
    Label5->setFont(UiFont(10, true));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(8, 0, 8, 0);
    bandLayout->addWidget(Label5);

    NotAPackageBand = new QWidget(this);
    NotAPackageBand->setObjectName(QStringLiteral("NotAPackageBand"));
    NotAPackageText = MakeLabel(NotAPackageBand, "NotAPackageText", {});
    NotAPackageText->setWordWrap(true);
    NotAPackageText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    OpenPackageBtn =
        MakeButton(NotAPackageBand, "OpenPackageBtn", tr("Open &Package Folder..."), {150, 25});
    auto *noticeLayout = new QHBoxLayout(NotAPackageBand);
    noticeLayout->setContentsMargins(8, 0, 8, 8);
    noticeLayout->setSpacing(8);
    noticeLayout->addWidget(NotAPackageText, 1);
    noticeLayout->addWidget(OpenPackageBtn, 0, Qt::AlignTop);
    NotAPackageBand->hide();
    // The button shows only when the services carry a folder chooser. OpenPackageBtnClick checks
    // the same pointer again before using it.
    OpenPackageBtn->setVisible(Service.Folders != nullptr);

    SealText = MakeLabel(this, "SealText", {});
    SealText->setWordWrap(true);
    // Plain text, so a seal report is never read as rich text.
    SealText->setTextFormat(Qt::PlainText);
    SealText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SealText->setContentsMargins(8, 0, 8, 8);
    SealText->hide();

    ReadmeMemo = MakeTextBox(this, "ReadmeMemo", FixedFont(9));
    ReadmeMemo->setAccessibleName(tr("Instructions"));
    ReadmeMemo->setAccessibleDescription(tr("The firmware package's instructions, from its "
                                            "readme.txt"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(NotAPackageBand);
    layout->addWidget(SealText);
    layout->addWidget(ReadmeMemo, 1);

    connect(OpenPackageBtn, &QPushButton::clicked, this,
            Guarded(Exceptions, [this] { OpenPackageBtnClick(); }));
}

void TReadmePage::ShowInstructions() {
    // Cleared first because LoadReadme appends below whatever the memo already holds.
    ReadmeMemo->clear();
    LoadReadme(QString::fromLatin1(PackageLayout::Readme), ReadmeMemo);
    const std::filesystem::path folder = TCurrentDirectory::Get();
    const bool package = PackageLayout::IsFirmwarePackage(folder);
    // The text is set even for a package, where the band stays hidden, so the button's description
    // always names the current folder.
    NotAPackageText->setText(
        tr("The folder %1 is not a firmware package: it holds neither readme.txt nor a firmware "
           "set.")
            .arg(ShownPath(folder)));
    OpenPackageBtn->setAccessibleDescription(NotAPackageText->text());
    NotAPackageBand->setVisible(!package);
}

void TReadmePage::ShowSeal(const QString &text) {
    SealText->setText(text);
    SealText->setAccessibleName(text);
    SealText->setVisible(!text.isEmpty());
}

void TReadmePage::LoadReadme(const QString &fileName, QPlainTextEdit *memo) {
    // An empty list adds nothing. Otherwise the lines are joined with newlines and added in one
    // call: setPlainText into an empty document, or appendPlainText, which starts a new paragraph
    // below the existing text.
    const QStringList lines = ReadReadmeLines(fileName);
    if (lines.isEmpty())
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    if (memo->document()->isEmpty())
        memo->setPlainText(text);
    else
        memo->appendPlainText(text);
}

void TReadmePage::OpenPackageBtnClick() {
    if (!Service.Folders)
        return;
    const std::optional<std::filesystem::path> chosen =
        Service.Folders->ChooseFolder(tr("Open Package Folder"), TCurrentDirectory::Get());
    // A cancelled dialog changes nothing.
    if (!chosen)
        return;
    try {
        // Only a filesystem_error is caught here. It is reported with the chosen folder and the
        // system's message, and the method returns before anything is reloaded or announced.
        TCurrentDirectory::Set(*chosen);
    } catch (const std::filesystem::filesystem_error &error) {
        Service.Messages.ShowError(
            tr("The folder %1 cannot be opened: %2")
                .arg(ShownPath(*chosen), QString::fromLocal8Bit(error.code().message())));
        return;
    }
    // The instructions are reloaded before the signal, so listeners already find the new folder's
    // readme and notice in place.
    ShowInstructions();
    emit PackageOpened();
}
