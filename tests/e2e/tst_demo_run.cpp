// The whole program on the demo package: the real window over the real stand-in libraries, the
// flash libraries in the flash-library host as the program has them, with the demo bench of
// attached devices and the stand-ins' call trace.
#include "ImportedLibraries.h"
#include "TDemoRunFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The log box's lines as the log holds them, carriage returns included.
QStringList LogLines(const TMainForm &form) {
    return form.Memo1->Lines();
}

QJsonObject ReadJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Lines of the trace that name one of the given functions.
QStringList CallsOf(const QStringList &trace, const QStringList &names) {
    QStringList calls;
    for (const QString &line : trace)
        for (const QString &name : names)
            if (line.startsWith(name + '('))
                calls.append(line);
    return calls;
}

// The flash libraries bound in the test's own process, the host left out: only the measure the
// host is held to (theHostChangesNothingTheLibrariesSee). Every other run here goes through the
// host, as the programs' runs do.
struct TInProcessStandInServices {
    // Bound in the test's own process, as the host binds them in its.
    TInProcessStandInServices() {
        if (const TUserText fault = BindImportedFlashLibraries(); !fault.Empty())
            qWarning("The flash libraries cannot be bound: %s", fault.English().c_str());
    }
    TImportedCanLibrary Can;
    TImportedTamoFlashLibrary TamoFlash;
    TImportedOrbelFlashLibrary OrbelFlash;
    TRecordingTone Tone;
    TRecordingMessageBox Messages;
    TRecordingDocuments Documents;

    TMainFormServices Services() { return {Can, TamoFlash, OrbelFlash, Tone, Messages, Documents}; }
};

} // namespace

class TDemoRunTest : public QObject, TDemoRunFixture {
    Q_OBJECT

    // Every device checked and programmed, from the keyboard; answers the trace of the run and
    // of the refresh after it, and the log.
    bool ProgramEveryDevice(TMainFormServices services, QStringList &trace, QString &log) {
        TMainForm form(services);
        if (!Start(form))
            return false;
        form.ListView->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (form.PageIndex() != TMainForm::UpdatePage)
            return false;
        Demo.ClearTrace();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        trace = Demo.TraceLines();
        // The box shows what it holds at its next frame, which a busy machine may not have
        // drawn yet; the whole log is taken.
        form.Memo1->Flush();
        // The saved report's name tells the time; the rest of the log is the run's.
        log = form.Memo1->toPlainText().remove(
            QRegularExpression(QStringLiteral("Run report saved: [^\n]*")));
        return form.StatusText->text() == QStringLiteral("Failure!");
    }

private slots:
    // The run reports go into the test's own folder, not the user's.
    void initTestCase() { QVERIFY(Enter()); }
    void cleanupTestCase() { Leave(); }

    // A fresh demo bench for every test, with short programming times.
    void init() { QVERIFY(Reset(60)); }

    void startUpListsTheDemoDevices() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        QCOMPARE(form.RowCount(), int(std::size(DemoDevices)));
        for (int row = 0; row < form.RowCount(); ++row) {
            QCOMPARE(form.Row(row)->text(0), QString::fromLatin1(DemoDevices[row].Name));
            QCOMPARE(form.Row(row)->text(4), QString::fromLatin1(DemoDevices[row].NewVersion));
        }
        QCOMPARE(form.Row(4)->text(3), QStringLiteral("0.0.0")); // its item 9 read fails

        // Start-up: the list is read (unload, initialise, count, the channels, each row's set
        // lookup), then the CAN library is initialised once more.
        const QStringList trace = Demo.TraceLines();
        QVERIFY(trace.size() > 4);
        QCOMPARE(trace[0], QStringLiteral("canUnloadLibrary() = 0"));
        QCOMPARE(trace[1], QStringLiteral("canInitializeLibrary()"));
        QVERIFY2(trace[2].startsWith(QStringLiteral("canGetNumberOfChannels() = 0 count=")),
                 qPrintable(trace[2]));
        const int lastRead = trace.lastIndexOf(QRegularExpression("^canGetChannelData\\(.*"));
        const int secondInit = trace.lastIndexOf(QStringLiteral("canInitializeLibrary()"));
        QVERIFY(lastRead > 2 && secondInit > lastRead);
        QCOMPARE(trace.count(QStringLiteral("canInitializeLibrary()")), 2);
        QCOMPARE(trace.size(), secondInit + 1);
        // The first device's set lookup, with its identification passed on unchanged.
        QVERIFY(trace.contains(QStringLiteral("GetEanOrbel(\"qcany\", 0) = 0 a=805323799 b=115")));
        QVERIFY(trace.contains(
            QStringLiteral("matchIniOrbel(\"orbelflash.ini\", 805323799, 115) = 0")));
    }

    // Every device checked: those with a fitting set are programmed, every one is restarted,
    // and the run fails because one device has no set.
    void programmingEveryDeviceFails() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        form.ListView->setFocus();
        QTest::keyClick(form.ListView, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(form.ListView, Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        Demo.ClearTrace();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);

        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        QCOMPARE(Window.Tone.Beeps.back(), std::make_pair(262, 400));
        // The PCIe cards before the failing device were programmed: the shutdown is needed all
        // the same, and asked for once.
        QCOMPARE(Window.Messages.Informations.size(), 1);
        QVERIFY(Window.Messages.Informations[0].startsWith(QStringLiteral("When updating PCIe")));
        QVERIFY(Window.Messages.Errors.isEmpty());
        QCOMPARE(TCurrentDirectory::Get(), std::filesystem::path(VELMORA_DEMO_PACKAGE));

        const QStringList trace = Demo.TraceLines();
        QCOMPARE(trace.value(0), QStringLiteral("register_printf_callback_orbel(callback) = 0"));
        QCOMPARE(trace.value(1), QStringLiteral("register_printf_callback(callback) = 0"));
        // The first device is programmed from the root, its output streaming before the call
        // returns; the pass ends before the restart pass begins.
        const int firstProgram =
            trace.indexOf(QRegularExpression("^DoProgramOrbel\\(\"qcany\", 0\\).*"));
        QVERIFY(firstProgram > 0);
        QCOMPARE(trace.value(firstProgram), QStringLiteral("DoProgramOrbel(\"qcany\", 0) = 0"));
        QVERIFY(trace.indexOf(QStringLiteral("SetFilenameOrbel(\"orbelflash.ini\") = 0")) <
                firstProgram);
        const int firstPrint = trace.indexOf(QRegularExpression("^printf\\(.*"));
        QVERIFY(firstPrint > 1 && firstPrint < firstProgram);
        // Programmed until the Logger's failure; after it nothing more is programmed.
        const QStringList programmed =
            CallsOf(trace, {QStringLiteral("DoProgram"), QStringLiteral("DoProgramOrbel")});
        QCOMPARE(programmed.size(), 8);
        QVERIFY2(programmed.last().startsWith(QStringLiteral("DoProgramOrbel(\"qcany\", 7) = ")) &&
                     !programmed.last().endsWith(QStringLiteral(" = 0")),
                 qPrintable(programmed.last()));
        const QStringList restarts = CallsOf(trace, {QStringLiteral("cleanup_and_reset"),
                                                     QStringLiteral("cleanup_and_reset_orbel")});
        QCOMPARE(restarts.size(), int(std::size(DemoDevices)));
        QVERIFY(trace.indexOf(restarts.first()) > trace.indexOf(programmed.last()));

        // The output streamed into the log line by line; the device without firmware is named
        // as its row shows it.
        const QString log = form.Memo1->toPlainText();
        QVERIFY2(log.contains(QStringLiteral("Erasing flash... done")), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral(" 100%")));
        QVERIFY2(log.contains(QStringLiteral(
                     "\nNo firmware in this package fits Velmora Leaf SemiPro HS, serial 60042.")),
                 qPrintable(log));

        // The refreshed list shows what the devices now report.
        QCOMPARE(form.RowCount(), int(std::size(DemoDevices)));
        QCOMPARE(form.Row(0)->text(3), QStringLiteral("3.5.31"));
        QCOMPARE(form.Row(5)->text(3), QStringLiteral("5.2.58"));
        for (int row = 0; row < form.RowCount(); ++row)
            QVERIFY(!form.RowChecked(row));
        // The bench itself holds the new firmware.
        QVERIFY(Demo.BenchText().contains(QStringLiteral("firmware=3.5.31")));
    }

    // A device that fails keeps the later ones from being programmed; the log says so for each,
    // by the name and serial the list shows, and every checked device is restarted.
    void devicesAfterAFailureAreNamedAndOnlyRestarted() {
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel USB HS"), QStringLiteral("program_status"),
                                   QStringLiteral("5")));
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        ClickCheckBox(form, 0);
        ClickCheckBox(form, 1);
        QTest::keyClick(&form, Qt::Key_Return);
        Demo.ClearTrace();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);

        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        const QStringList trace = Demo.TraceLines();
        QCOMPARE(CallsOf(trace, {QStringLiteral("DoProgram"), QStringLiteral("DoProgramOrbel")}),
                 QStringList{"DoProgramOrbel(\"qcany\", 0) = 5"});
        QCOMPARE(CallsOf(trace, {QStringLiteral("cleanup_and_reset_orbel")}),
                 (QStringList{"cleanup_and_reset_orbel(\"qcany\", 0) = 0",
                              "cleanup_and_reset_orbel(\"qcanyr\", 1) = 0"}));
        // The restarts' own output (printed on the UI thread) follows in the log.
        const QString log = form.Memo1->toPlainText();
        QVERIFY2(log.contains(QStringLiteral(
                     "\nVelmora Orbel Pro 2xHS, serial 20417 is not programmed because an earlier "
                     "device failed.\nRestarting card 0\nRestarting card 1")),
                 qPrintable(log));
        QVERIFY(LogLines(form).contains(QStringLiteral(
            "Velmora Orbel Pro 2xHS, serial 20417: 4.1.9 \u2192 4.1.9, not programmed because an "
            "earlier device failed")));
    }

    // A device that cannot be identified when the run comes to it (gone from the bench) is
    // matched with zeros, not with the previous device's identity, and so gets no set.
    void identificationStartsFromZeroForEveryDevice() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        ClickCheckBox(form, 0);
        ClickCheckBox(form, 3);
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel Mini PCIe HS"), QStringLiteral("card"),
                                   QStringLiteral("33")));
        Demo.ClearTrace();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);

        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        const QStringList trace = Demo.TraceLines();
        const int identified =
            trace.indexOf(QRegularExpression("^GetEanOrbel\\(\"qcany\", 3\\).*"));
        QVERIFY(identified > 0);
        QVERIFY2(!trace[identified].endsWith(QStringLiteral(" = 0")),
                 qPrintable(trace[identified]));
        QCOMPARE(trace.value(identified + 1),
                 QStringLiteral("matchIniOrbel(\"orbelflash.ini\", 0, 0) = 1"));
        QCOMPARE(CallsOf(trace, {QStringLiteral("DoProgramOrbel")}),
                 QStringList{"DoProgramOrbel(\"qcany\", 0) = 0"});
        QVERIFY(form.Memo1->toPlainText().contains(QStringLiteral(
            "No firmware in this package fits Velmora Orbel Mini PCIe HS, serial 30588.")));
    }

    // The package folder vanishes while a device is programmed from its set's folder: the
    // run cannot go back, says so, fails, and still restarts every checked device.
    void errorInADevicesStepEndsTheRunHonestly() {
        QTemporaryDir copies;
        QVERIFY(copies.isValid());
        const std::filesystem::path package =
            copies.filePath(QStringLiteral("package")).toStdString();
        std::filesystem::copy(VELMORA_DEMO_PACKAGE, package,
                              std::filesystem::copy_options::recursive);
        TCurrentDirectory::Set(package);
        struct TBackToTheDemo {
            ~TBackToTheDemo() { TCurrentDirectory::Set(VELMORA_DEMO_PACKAGE); }
        } backToTheDemo;

        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        ClickCheckBox(form, 5); // Leaf Dune 2xHS, programmed from "dune"
        ClickCheckBox(form, 6);
        QTest::keyClick(&form, Qt::Key_Return);
        Demo.ClearTrace();
        // Timers run only while a worker programs, so this one moves the package away during
        // the first device's programming call.
        QTimer mover;
        mover.callOnTimeout([&] {
            if (form.Programming() && mover.isActive()) {
                mover.stop();
                std::filesystem::rename(package,
                                        copies.filePath(QStringLiteral("moved")).toStdString());
            }
        });
        mover.start(5);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);

        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        QCOMPARE(Window.Tone.Beeps.back(), std::make_pair(262, 400));
        QVERIFY(Window.Messages.Errors.isEmpty());
        const QString log = form.Memo1->toPlainText();
        QVERIFY2(
            log.contains(QStringLiteral("Programming Velmora Leaf Dune 2xHS, serial 52001 "
                                        "stopped: the package folder cannot be entered again")),
            qPrintable(log));
        const QStringList trace = Demo.TraceLines();
        QCOMPARE(CallsOf(trace, {QStringLiteral("DoProgram")}).size(), 1);
        QCOMPARE(CallsOf(trace, {QStringLiteral("cleanup_and_reset")}),
                 (QStringList{"cleanup_and_reset(5) = 0", "cleanup_and_reset(6) = 0"}));
        QVERIFY(form.CloseBtn->isEnabled());
    }

    // A refresh on the update page unchecks every row: Start is disabled, and pressing it
    // anyway makes no library call and claims nothing.
    void refreshOnTheUpdatePageLeavesNothingToStart() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        ClickCheckBox(form, 0);
        QTest::keyClick(&form, Qt::Key_Return);
        QVERIFY(form.ProgramBtn->isEnabled());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QCOMPARE(form.StatusText->text(), QStringLiteral("No devices are selected."));
        QVERIFY(!form.ProgramBtn->isEnabled());
        Demo.ClearTrace();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(Demo.TraceLines().isEmpty());
        QVERIFY(Window.Tone.Beeps.empty());
        QVERIFY(form.isVisible());
        QCOMPARE(form.StatusText->text(), QStringLiteral("No devices are selected."));
    }

    // Only devices that have a fitting set: success, the four rising tones, the power-cycle
    // notice (the PCIe cards' sets are in "pcie") and a window that can only be closed.
    void programmingTheProgrammableDevicesSucceeds() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        for (int row = 0; row < form.RowCount(); ++row)
            if (DemoDevices[row].Programmable)
                ClickCheckBox(form, row);
        QTest::keyClick(&form, Qt::Key_Return);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);

        QCOMPARE(form.StatusText->text(), QStringLiteral("Success!"));
        const std::vector<std::pair<int, int>> rising = {
            {523, 200}, {659, 200}, {784, 200}, {1046, 400}};
        QCOMPARE(Window.Tone.Beeps, rising);
        QCOMPARE(Window.Messages.Informations.size(), 1);
        QVERIFY(Window.Messages.Informations[0].startsWith(QStringLiteral("When updating PCIe")));
        QVERIFY(!form.NextBtn->isVisible() && !form.BackBtn->isVisible());
        QVERIFY(form.CloseBtn->isEnabled());
        QCOMPARE(form.Row(3)->text(3), QStringLiteral("2.7.267"));

        // The log ends with one summary line per checked device and the report's path.
        const QStringList log = LogLines(form);
        const qsizetype checked =
            std::count_if(std::begin(DemoDevices), std::end(DemoDevices),
                          [](const TDemoDevice &row) { return row.Programmable; });
        QVERIFY(log.size() > checked + 2);
        QCOMPARE(log[log.size() - checked - 2], QStringLiteral("Summary:"));
        QCOMPARE(
            log[log.size() - checked - 1],
            QStringLiteral("Velmora Orbel USB HS, serial 10231: 3.4.12 \u2192 3.5.31, updated"));
        QCOMPARE(log[log.size() - checked + 2],
                 QStringLiteral("Velmora Orbel Mini PCIe HS, serial 30588: 2.6.250 \u2192 2.7.267, "
                                "updated"));
        QCOMPARE(log[log.size() - checked + 3],
                 QStringLiteral("Velmora Leaf Dune 2xHS, serial 52001: 5.1.40 \u2192 5.2.58, "
                                "updated"));
        const TReportFiles &files = form.RunReport().LastReport();
        QVERIFY(files.Json.startsWith(
            Demo.Work.filePath(QStringLiteral("state/velmora-firmware-update/runs/"))));
        QCOMPARE(log.last(), QStringLiteral("Run report saved: %1 (and %2)")
                                 .arg(files.Text, QFileInfo(files.Json).fileName()));
        // The report holds what the log showed.
        const QJsonObject report = ReadJson(files.Json);
        QCOMPARE(report[QStringLiteral("outcome")].toString(), QStringLiteral("success"));
        QVERIFY(report[QStringLiteral("power_cycle_required")].toBool());
        QCOMPARE(report[QStringLiteral("devices")].toArray().size(), checked);
        QStringList reportLog;
        for (const QJsonValue &line : report[QStringLiteral("log")].toArray())
            reportLog.append(line.toString());
        QCOMPARE(reportLog, log);

        QTest::keyClick(&form, Qt::Key_Return);
        QTRY_VERIFY(!form.isVisible());
    }

    // A device whose programming call reports success but whose update cannot be verified: the
    // one that keeps its firmware, and the one whose version cannot be read. The summary says
    // which and why, and the run ends in "Failure!" with its tone, as the report does.
    void anUpdateThatIsNotVerifiedFailsTheRun_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("result");
        QTest::newRow("did not take")
            << int(std::size(DemoDevices)) - 1 << "DoProgramOrbel(\"qcany\", 10) = 0"
            << "3.5.20"
            << "Velmora Orbel USB HS rev B, serial 10877: 3.5.20 \u2192 3.5.20, did not take "
               "(3.6.2 offered)"
            << "did_not_take";
        QTest::newRow("version unreadable")
            << 4 << "DoProgram(4) = 0"
            << "0.0.0"
            << "Velmora Leaf Light HS, serial 41009: 0.0.0 \u2192 0.0.0, programmed, but its "
               "firmware version cannot be read"
            << "version_unreadable";
    }
    void anUpdateThatIsNotVerifiedFailsTheRun() {
        QFETCH(int, row);
        QFETCH(QString, call);
        QFETCH(QString, after);
        QFETCH(QString, summary);
        QFETCH(QString, result);
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        QCOMPARE(form.Row(row)->text(0), QString::fromLatin1(DemoDevices[row].Name));
        ClickCheckBox(form, row);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);

        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        QCOMPARE(Window.Tone.Beeps.back(), std::make_pair(262, 400));
        QVERIFY(form.CloseBtn->isEnabled());
        QVERIFY2(Demo.TraceLines().contains(call), qPrintable(Demo.TraceLines().join('\n')));
        QCOMPARE(form.Row(row)->text(3), after);
        const QStringList log = LogLines(form);
        QVERIFY(log.size() > 3);
        QCOMPARE(log[log.size() - 3], QStringLiteral("Summary:"));
        QCOMPARE(log[log.size() - 2], summary);
        const QJsonObject report = ReadJson(form.RunReport().LastReport().Json);
        QCOMPARE(report[QStringLiteral("outcome")].toString(), QStringLiteral("failure"));
        QCOMPARE(report[QStringLiteral("status_text")].toString(), QStringLiteral("Failure!"));
        QCOMPARE(report[QStringLiteral("devices")]
                     .toArray()
                     .first()
                     .toObject()[QStringLiteral("result")]
                     .toString(),
                 result);
    }

    // "Save Log As..." in the log box's context menu saves the whole log as plain text.
    void theLogCanBeSavedFromItsContextMenu() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        ClickCheckBox(form, 0);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Success!"));

        const QString saved = Demo.Work.filePath(QStringLiteral("saved-log.txt"));
        QFile::remove(saved);
        QVERIFY(SaveLogAs(form, saved));
        QTRY_VERIFY(QFile::exists(saved));
        QVERIFY(Window.Messages.Errors.isEmpty());

        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), LogLines(form).join(QLatin1Char('\n')) + '\n');
    }

    // Closing the window while a device is being programmed lets the run finish (programming,
    // restart, outcome) and then closes it.
    void closingDuringARunWaitsForItsEnd() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        ClickCheckBox(form, 0);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        bool stayedOpen = false;
        QTimer::singleShot(20, &form, [&] {
            form.close();
            stayedOpen = form.isVisible() && form.Programming();
        });
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);

        QVERIFY(stayedOpen);
        QTRY_VERIFY(!form.isVisible());
        QCOMPARE(form.StatusText->text(), QStringLiteral("Success!"));
        const QStringList trace = Demo.TraceLines();
        QVERIFY(trace.contains(QStringLiteral("DoProgramOrbel(\"qcany\", 0) = 0")));
        QVERIFY(trace.contains(QStringLiteral("cleanup_and_reset_orbel(\"qcany\", 0) = 0")));
    }

    // The flash libraries in the host see exactly what they see bound in the program's own
    // process: on the demo run, every call with its arguments and results, every piece of output
    // in its place among them, and the log the window shows are the same.
    void theHostChangesNothingTheLibrariesSee() {
        QStringList inProgram, inHost;
        QString programLog, hostLog;
        TInProcessStandInServices inProcess;
        QVERIFY(ProgramEveryDevice(inProcess.Services(), inProgram, programLog));
        QVERIFY(Demo.Write(60));
        QVERIFY(ProgramEveryDevice(Window.Services(), inHost, hostLog));
        QVERIFY(inProgram.size() > 100);
        QCOMPARE(inHost, inProgram);
        QCOMPARE(hostLog, programLog);
        QCOMPARE(Window.Tone.Beeps, inProcess.Tone.Beeps);
    }

    // A flash library that crashes while the list identifies a device costs that row its new
    // firmware; the window and the other rows live on, and a fresh host serves them.
    void aCrashDuringTheListCostsOneRow() {
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel Pro 2xHS"),
                                   QStringLiteral("identify_fault"), QStringLiteral("crash")));
        const pid_t crashed = Window.Host.Pid();
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        QCOMPARE(form.RowCount(), int(std::size(DemoDevices)));
        for (int row = 0; row < form.RowCount(); ++row)
            QCOMPARE(form.Row(row)->text(4),
                     row == 1 ? QString() : QString::fromLatin1(DemoDevices[row].NewVersion));
        QVERIFY(Window.Messages.Errors.isEmpty());
        QVERIFY(form.isVisible());
        QVERIFY(Window.Host.Pid() != 0 && Window.Host.Pid() != crashed);
    }
};

QTEST_MAIN(TDemoRunTest)
#include "tst_demo_run.moc"
