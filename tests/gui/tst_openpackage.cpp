// Started outside a firmware package (from a desktop menu, in the home folder), the instructions
// page says so, names the folder and offers "Open Package Folder..."; the folder chosen there is
// used as if the program had been started in it. Inside a package nothing of it shows. The folder
// dialog is answered by the test through the window's folder chooser.
#include "GuardedTestMain.h"
#include "WindowFixtures.h"

#include "TCurrentDirectory.h"
#include "TFolderChooser.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <set>

namespace {

// Answers the folder dialog with what the test set, and keeps what it was asked.
class TAnsweringFolderChooser final : public TFolderChooser {
public:
    std::optional<std::filesystem::path> Answer;
    QStringList Titles;
    std::vector<std::filesystem::path> Starts;
    std::optional<std::filesystem::path> ChooseFolder(const QString &title,
                                                      const std::filesystem::path &start) override {
        Titles.append(title);
        Starts.push_back(start);
        return Answer;
    }
};

// A window over the three devices, with the folder chooser.
struct TChoosingWindow {
    TFakeServices Fakes;
    TAnsweringFolderChooser Folders;
    TTestForm Form{WithFolders()};
    // The folders the flash libraries were asked to match sets in.
    std::set<std::filesystem::path> MatchedIn;

    TChoosingWindow() {
        AddThreeDevices(Fakes.Can);
        FitThreeDevices(Fakes, "tamoflash.ini", "orbelflash.ini", "orbelflash.ini");
        Fakes.OrbelFlash.OnCall = [this](const std::string &call) {
            if (call.rfind("matchIni", 0) == 0)
                MatchedIn.insert(TCurrentDirectory::Get());
        };
    }
    TMainFormServices WithFolders() {
        TMainFormServices services = Fakes.Services();
        services.Folders = &Folders;
        return services;
    }
};

QString Native(const QString &path) {
    return QDir::toNativeSeparators(path);
}

void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

std::filesystem::path PathOf(const QString &folder) {
    return std::filesystem::path(QFile::encodeName(folder).toStdString());
}

} // namespace

class TOpenPackageTest : public QObject {
    Q_OBJECT

private:
    // The home folder the program starts in (current while the test runs), and a package.
    std::unique_ptr<TTemporaryPackage> Home;
    std::unique_ptr<QTemporaryDir> Package;

private slots:
    void init() {
        Home = std::make_unique<TTemporaryPackage>();
        QVERIFY(QDir(Home->Folder.path()).mkdir(QStringLiteral("Documents")));
        Package = std::make_unique<QTemporaryDir>();
        WriteFile(Package->filePath(QStringLiteral("readme.txt")), "Demo instructions\nline two\n");
        WriteFile(Package->filePath(QStringLiteral("orbelflash.ini")), "[set]\n");
    }
    void cleanup() {
        Package.reset();
        Home.reset();
    }

    // The road: the notice names the start folder and has the focus on its button; Space on the
    // button (as a person presses it) opens the chosen package: its instructions, the current
    // folder, a fresh device list whose sets are matched there; the notice goes.
    void openingAPackageStartsOverInIt() {
        TChoosingWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QCOMPARE(form.PageIndex(), int(TMainForm::ReadmePage));
        QVERIFY(form.ReadmeSheet->NotAPackageBand->isVisible());
        QVERIFY(form.NotAPackageText->text().contains(Native(Home->Folder.path())));
        QVERIFY(form.NotAPackageText->text().contains(QStringLiteral("not a firmware package")));
        QVERIFY(form.OpenPackageBtn->isVisible());
        QCOMPARE(form.OpenPackageBtn->text(), QStringLiteral("Open &Package Folder..."));
        // The instructions say what they always said of a missing readme.txt.
        QCOMPARE(form.ReadmeMemo->toPlainText(),
                 QStringLiteral("No instructions were found - cannot find readme.txt"));
        QCOMPARE(QApplication::focusWidget(), form.OpenPackageBtn);
        QVERIFY(!window.MatchedIn.count(PathOf(Package->path())));
        form.Row(0)->setCheckState(0, Qt::Checked);
        window.Fakes.Can.Log.Clear();

        window.Folders.Answer = PathOf(Package->path());
        Key(Qt::Key_Space);

        QCOMPARE(window.Folders.Titles, QStringList{QStringLiteral("Open Package Folder")});
        QCOMPARE(window.Folders.Starts.at(0), PathOf(Home->Folder.path()));
        QCOMPARE(TCurrentDirectory::Get(), PathOf(Package->path()));
        QCOMPARE(form.ReadmeMemo->toPlainText(), QStringLiteral("Demo instructions\nline two"));
        QVERIFY(!form.ReadmeSheet->NotAPackageBand->isVisible());
        // The list was read again, in the package: no check is left, and the sets were matched
        // in the package's folder.
        QCOMPARE(CallsOf(window.Fakes.Can.Log).value(0), QStringLiteral("canUnloadLibrary()"));
        QCOMPARE(form.RowCount(), 3);
        QVERIFY(!form.RowChecked(0));
        QVERIFY(window.MatchedIn.count(PathOf(Package->path())));
        QCOMPARE(form.PageIndex(), int(TMainForm::ReadmePage));
        QCOMPARE(QApplication::focusWidget(), form.ReadmeMemo);

        // On from there as from any package: Next, a device, Next, and the run is ready.
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        ClickRow(form, 1);
        QVERIFY(form.RowChecked(1));
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
    }

    // A cancelled choice changes nothing: the folder, the notice, the list.
    void cancellingChangesNothing() {
        TChoosingWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        window.Fakes.Can.Log.Clear();
        QTest::mouseClick(form.OpenPackageBtn, Qt::LeftButton);
        QCOMPARE(window.Folders.Titles.size(), 1);
        QCOMPARE(TCurrentDirectory::Get(), PathOf(Home->Folder.path()));
        QVERIFY(form.ReadmeSheet->NotAPackageBand->isVisible());
        QVERIFY(CallsOf(window.Fakes.Can.Log).isEmpty());
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
    }

    // Another folder that is no package: it is the current folder now, and the notice names it.
    // A folder that is gone by the time it is entered is said in an error box naming it, and
    // the program stays where it was.
    void anotherFolderThatIsNoPackage() {
        TChoosingWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        const QString documents = QDir(Home->Folder.path()).filePath(QStringLiteral("Documents"));
        window.Folders.Answer = PathOf(documents);
        form.OpenPackageBtn->click();
        QCOMPARE(TCurrentDirectory::Get(), PathOf(documents));
        QVERIFY(form.ReadmeSheet->NotAPackageBand->isVisible());
        QVERIFY(form.NotAPackageText->text().contains(Native(documents)));

        const QString gone = QDir(Home->Folder.path()).filePath(QStringLiteral("gone"));
        window.Folders.Answer = PathOf(gone);
        window.Fakes.Can.Log.Clear();
        form.OpenPackageBtn->click();
        QCOMPARE(window.Fakes.Messages.Errors.size(), 1);
        QVERIFY(window.Fakes.Messages.Errors.at(0).contains(Native(gone)));
        QCOMPARE(TCurrentDirectory::Get(), PathOf(documents));
        QVERIFY(form.NotAPackageText->text().contains(Native(documents)));
        QVERIFY(CallsOf(window.Fakes.Can.Log).isEmpty());
    }

    // Inside a package the page is as it always was: no notice, the focus in the instructions,
    // and Tab goes from them to Next.
    void insideAPackageNothingShows() {
        QVERIFY(QDir::setCurrent(Package->path()));
        TChoosingWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QVERIFY(!form.ReadmeSheet->NotAPackageBand->isVisible());
        QVERIFY(!form.ReadmeSheet->NotAPackageBand->isVisibleTo(&form));
        QCOMPARE(form.ReadmeMemo->toPlainText(), QStringLiteral("Demo instructions\nline two"));
        QCOMPARE(QApplication::focusWidget(), form.ReadmeMemo);
        QVERIFY(window.Folders.Titles.isEmpty());
    }

    // A window that cannot ask for a folder still says where it is, without the button; with
    // the button, Tab goes from it to the instructions.
    void withoutAChooserOnlyTheNotice() {
        TThreeDevicesWindow window;
        QVERIFY(ShowWindow(window.Form));
        QVERIFY(window.Form.ReadmeSheet->NotAPackageBand->isVisible());
        QVERIFY(!window.Form.OpenPackageBtn->isVisible());
        QCOMPARE(QApplication::focusWidget(), window.Form.ReadmeMemo);

        TChoosingWindow choosing;
        QVERIFY(ShowWindow(choosing.Form));
        QCOMPARE(QApplication::focusWidget(), choosing.Form.OpenPackageBtn);
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), choosing.Form.ReadmeMemo);
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TOpenPackageTest>(argc, argv);
}

#include "tst_openpackage.moc"
