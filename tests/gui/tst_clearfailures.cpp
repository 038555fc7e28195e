// Failures the window says plainly: an empty device list says why and what to try, release
// notes that the desktop has no program for are named in a message box, and Start while
// another process's run holds the machine's run lock is refused with a message and starts
// nothing, until that process is gone.
#include "GuardedTestMain.h"
#include "TTestServices.h"
#include "WindowGestures.h"

#include "TDeviceListView.h"
#include "TProgrammingRun.h"
#include "TRunLock.h"
#include "busdrv32.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <memory>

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
