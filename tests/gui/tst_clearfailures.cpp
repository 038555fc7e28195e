// Failures the window says plainly: an empty device list says why and what to try, release
// notes that the desktop has no program for are named in a message box, and Start while
// another process's run holds the machine's run lock is refused with a message and starts
// nothing, until that process is gone; a named pipe at the lock file is refused at once; and
// shutdown not held off during a run is said in the log.
#include "GuardedTestMain.h"
#include "TTestServices.h"
#include "WindowGestures.h"

#include "TDeviceListView.h"
#include "TProgrammingRun.h"
#include "TRunLock.h"
#include "TShutdownInhibitor.h"
#include "busdrv32.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>
#include <sys/stat.h>

namespace {

const QString NoDevice =
    QStringLiteral("No Velmora device was found. Connect a Velmora device and press F5 to look "
                   "again.");

// One Leaf, identified by the flash library, whose firmware set is in the package's root.
void AddLeafThatFits(TFakeServices &fakes) {
    fakes.Can.AddDevice("Leaf", "qcanl", 3, 11234, 48, 0x30001234, 0x73);
    fakes.TamoFlash.Identities[3] = {0x30001234, 0x73, 1};
    fakes.TamoFlash.Fits("tamoflash.ini", 0x30001234);
}

// Holds off shutdown as the test says, and tells whether it is held now.
class TScriptedInhibitor final : public TShutdownInhibitor {
public:
    bool Holds = true;
    bool Held = false;
    QStringList Calls;
    bool Take(int devices, QString &why) override {
        Calls.append(QStringLiteral("Take(%1)").arg(devices));
        Held = Holds;
        why = Holds ? QString() : QStringLiteral("there is no system bus (no socket)");
        return Holds;
    }
    void Release() override {
        Calls.append(QStringLiteral("Release"));
        Held = false;
    }
};

} // namespace

class TClearFailuresTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTemporaryPackage> Package;

    // The device page, reached with Enter on Next as a person would.
    static bool ShowDevicePageByKey(TMainForm &form) {
        if (!ShowWindow(form))
            return false;
        Key(Qt::Key_Return);
        return form.PageIndex() == TMainForm::SelectDevicesPage;
    }

private slots:
    void init() {
        Package = std::make_unique<TTemporaryPackage>();
        QVERIFY(Package->Folder.isValid());
    }
    void cleanup() { Package.reset(); }

    void emptyListSaysWhy_data() {
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no channel") << 0 << 0 << NoDevice;
        QTest::newRow("a count below zero") << 0 << -1 << NoDevice;
        QTest::newRow("one channel of another maker")
            << 1 << 1
            << QStringLiteral("The one CAN channel found belongs to no Velmora device this "
                              "program can update. Connect a Velmora device and press F5 to look "
                              "again.");
        QTest::newRow("three channels of another maker")
            << 3 << 3
            << QStringLiteral("None of the 3 CAN channels found belongs to a Velmora device this "
                              "program can update. Connect a Velmora device and press F5 to look "
                              "again.");
    }
    void emptyListSaysWhy() {
        QFETCH(int, channels);
        QFETCH(int, count);
        QFETCH(QString, reason);
        TFakeServices fakes;
        for (int channel = 0; channel < channels; ++channel)
            fakes.Can.AddDevice("Other", "othercan", channel, channel);
        fakes.Can.CountOverride = count;
        TTestForm form(fakes.Services());
        QVERIFY(ShowDevicePageByKey(form));
        QCOMPARE(form.RowCount(), 0);
        QVERIFY(form.NoDevicesText->isVisible());
        QCOMPARE(form.NoDevicesText->text(), reason);
        // On the list, where the rows would be, and in one line.
        const QRect shown(form.NoDevicesText->mapTo(form.ListView, QPoint(0, 0)),
                          form.NoDevicesText->size());
        QVERIFY(form.ListView->rect().contains(shown));
        QVERIFY(form.NoDevicesText->heightForWidth(form.NoDevicesText->width()) <
                2 * form.NoDevicesText->fontMetrics().lineSpacing());

        // Connected and refreshed, the device shows and the reason goes.
        fakes.Can.CountOverride.reset();
        fakes.Can.AddDevice("Leaf", "qcanl", 3, 11234);
        Key(Qt::Key_F5);
        QCOMPARE(form.RowCount(), 1);
        QVERIFY(!form.NoDevicesText->isVisible());
    }

    void releaseNotesWithoutAnOpenerAreNamed() {
        TFakeServices fakes;
        AddLeafThatFits(fakes);
        TTestForm form(fakes.Services());
        QVERIFY(ShowDevicePageByKey(form));
        const QRect view = form.ListView->visualRect(
            form.ListView->model()->index(0, TMainForm::ReleaseNotesColumn));
        const QString expected =
            QDir::toNativeSeparators(QDir::currentPath()) + QStringLiteral("/ReleaseNotes.txt");

        QTest::mouseMove(form.ListView->viewport(), view.center());
        QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, {}, view.center());
        QCOMPARE(fakes.Documents.Opened, QStringList{expected});
        QVERIFY(fakes.Messages.Errors.isEmpty());

        fakes.Documents.Opens = false;
        QTest::mouseMove(form.ListView->viewport(), view.center());
        QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, {}, view.center());
        QCOMPARE(fakes.Documents.Opened.size(), 2);
        QCOMPARE(fakes.Messages.Errors,
                 QStringList{QStringLiteral("The release notes %1 cannot be shown: no program is "
                                            "set up to open documents on this desktop. Install "
                                            "xdg-utils, or open the file with a text editor.")
                                 .arg(expected)});
    }

    // The window hands its inhibitor to the run: held while the device is programmed and given
    // back after; where it cannot be held, the run goes on and the log says so in one line.
    void shutdownIsHeldOffWhileDevicesAreProgrammed_data() {
        QTest::addColumn<bool>("holds");
        QTest::newRow("held") << true;
        QTest::newRow("not held") << false;
    }
    void shutdownIsHeldOffWhileDevicesAreProgrammed() {
        QFETCH(bool, holds);
        TFakeServices fakes;
        AddLeafThatFits(fakes);
        TScriptedInhibitor inhibitor;
        inhibitor.Holds = holds;
        bool heldWhileProgramming = false;
        fakes.TamoFlash.OnProgram = [&](int32_t) { heldWhileProgramming = inhibitor.Held; };
        TMainFormServices services = fakes.Services();
        services.ShutdownInhibitor = &inhibitor;
        TTestForm form(services);
        QVERIFY(ShowDevicePageByKey(form));
        ClickCheckBox(form, 0);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QTRY_COMPARE(form.StatusText->text(), QStringLiteral("Success!"));

        QCOMPARE(heldWhileProgramming, holds);
        QVERIFY(!inhibitor.Held);
        QStringList calls{QStringLiteral("Take(1)")};
        if (holds)
            calls.append(QStringLiteral("Release"));
        QCOMPARE(inhibitor.Calls, calls);
        const QString line = QStringLiteral("Shutdown and sleep are not held off during this run: "
                                            "there is no system bus (no socket).");
        QCOMPARE(form.Memo1->toPlainText().split(u'\n').count(line), holds ? 0 : 1);
        QVERIFY(fakes.Messages.Errors.isEmpty());
    }

    // A named pipe planted where the lock file belongs once froze the window on Start: now the
    // message comes at once, and nothing is programmed.
    void aNamedPipeAtTheLockFileIsRefusedAtOnce() {
        QTemporaryDir lockFolder;
        QVERIFY(lockFolder.isValid());
        const QString lockFile = lockFolder.filePath(QStringLiteral("run.lock"));
        QCOMPARE(::mkfifo(QFile::encodeName(lockFile).constData(), 0666), 0);
        TFakeServices fakes;
        AddLeafThatFits(fakes);
        TFileRunLock lock(lockFile.toStdString());
        TMainFormServices services = fakes.Services();
        services.RunLock = &lock;
        TTestForm form(services);
        QVERIFY(ShowDevicePageByKey(form));
        ClickCheckBox(form, 0);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        fakes.TamoFlash.Log.Clear();

        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(fakes.Messages.Errors,
                 QStringList{QString::fromLatin1(TProgrammingRun::NoRunLockMessage)
                                 .arg(lockFile +
                                      QStringLiteral(" is a named pipe (FIFO), not a plain file; "
                                                     "it may have been planted there: remove it "
                                                     "as root"))});
        QVERIFY(CallsOf(fakes.TamoFlash.Log).isEmpty());
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QVERIFY(form.ProgramBtn->isEnabled());
    }

    void startIsRefusedWhileAnotherProcessRuns() {
        QTemporaryDir lockFolder;
        QVERIFY(lockFolder.isValid());
        const QString lockFile = lockFolder.filePath(QStringLiteral("run.lock"));
        QProcess other;
        other.start(QStringLiteral(VELMORA_RUN_LOCK_HOLDER), {lockFile});
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readAllStandardOutput(), QByteArray("held\n"));

        TFakeServices fakes;
        AddLeafThatFits(fakes);
        TFileRunLock lock(lockFile.toStdString());
        TMainFormServices services = fakes.Services();
        services.RunLock = &lock;
        TTestForm form(services);
        QVERIFY(ShowDevicePageByKey(form));
        ClickCheckBox(form, 0);
        QVERIFY(form.RowChecked(0));
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        fakes.TamoFlash.Log.Clear();

        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        // The message names the process that holds the lock and its program.
        QCOMPARE(fakes.Messages.Errors,
                 QStringList{QString::fromLatin1(TProgrammingRun::AnotherRunMessage) +
                             QStringLiteral(" The run that holds the lock is process %1, %2.")
                                 .arg(other.processId())
                                 .arg(QFileInfo(other.program()).canonicalFilePath())});
        QVERIFY(CallsOf(fakes.TamoFlash.Log).isEmpty());
        QVERIFY(CallsOf(fakes.OrbelFlash.Log).isEmpty());
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QVERIFY(form.ProgramBtn->isEnabled());
        QVERIFY(form.CloseBtn->isEnabled());

        // The other process dies without a word; its lock goes with it.
        other.kill();
        QVERIFY(other.waitForFinished(10000));
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QTRY_COMPARE(form.StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(fakes.Messages.Errors.size(), 1);
        QVERIFY(CallsOf(fakes.TamoFlash.Log).contains(QStringLiteral("DoProgram(3)")));
        // Over, the run has given the lock back.
        QVERIFY(!lock.Held());
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TClearFailuresTest>(argc, argv);
}

#include "tst_clearfailures.moc"
