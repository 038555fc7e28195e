// velmora-firmware-cli end to end: the real program over the real stand-in libraries, on the
// demo package and a copy of the demo bench, with the stand-ins' call trace. The wizard's own
// run over the same devices is the measure of the update's library calls.
#include "DemoBench.h"
#include "TStandInServices.h"

#include "TRunLock.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
#include <csignal>
#include <set>
#include <sys/types.h>

namespace {

const QString Cli = QStringLiteral(VELMORA_CLI);

QStringList ProgrammableSerials() {
    QStringList serials;
    for (const TDemoDevice &device : DemoDevices)
        if (device.Programmable)
            serials.append(QString::number(device.Serial));
    return serials;
}

// The calls of a run: from the first registration of the callback to the end of the trace.
QStringList RunCalls(const QStringList &trace) {
    const qsizetype start =
        trace.indexOf(QRegularExpression(QStringLiteral("^register_printf_callback_orbel\\(.*")));
    return start < 0 ? QStringList() : trace.mid(start);
}

qsizetype CountCalls(const QStringList &trace, const QString &pattern) {
    const QRegularExpression expression(pattern);
    return std::count_if(trace.begin(), trace.end(),
                         [&](const QString &line) { return expression.match(line).hasMatch(); });
}

struct TCliResult {
    int ExitCode = -1;
    QByteArray Stdout;
    QString Stderr;
    QJsonObject Json() const { return QJsonDocument::fromJson(Stdout).object(); }
};

} // namespace

class TCliTest : public QObject {
    Q_OBJECT

    TDemoBench Demo;
    TStandInServices Window;

    // The demo bench with short programming times, leaving out the given devices.
    bool WriteBench(const std::set<int> &leftOut = {}, int programMs = 40) {
        return Demo.Write(programMs, leftOut);
    }

    TCliResult RunCli(const QStringList &arguments, const QString &folder = {},
                      const QByteArray &input = {}, const QString &program = Cli) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_BENCH"), Demo.Bench);
        environment.insert(QStringLiteral("VELMORA_TRACE"), Demo.Trace);
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder.isEmpty() ? QStringLiteral(VELMORA_DEMO_PACKAGE)
                                                     : folder);
        process.start(program, arguments);
        TCliResult result;
        if (!process.waitForStarted(10000))
            return result;
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.Stdout = process.readAllStandardOutput();
        result.Stderr = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }

    // The wizard over the same libraries: checks the rows of the given serial numbers, goes to
    // the update page and presses Start. Answers the status text at the end.
    QString RunWizard(const QStringList &serials) {
        TMainForm form(Window.Services());
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return QStringLiteral("window not shown");
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        for (int row = 0; row < form.RowCount(); ++row)
            if (serials.contains(form.Row(row)->text(2)))
                ClickCheckBox(form, row);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        if (form.PageIndex() != TMainForm::UpdatePage)
            return QStringLiteral("update page not reached");
        Demo.ClearTrace();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        return form.StatusText->text();
    }

private slots:
    void initTestCase() { QVERIFY(Demo.Enter()); }
    void cleanupTestCase() { Demo.Leave(); }
    void init() {
        QVERIFY(WriteBench());
        Demo.ClearTrace();
        Window.Messages.Informations.clear();
    }

    void listShowsEveryDeviceAsTheDeviceListDoes() {
        const TCliResult text = RunCli({QStringLiteral("list")});
        QCOMPARE(text.ExitCode, 0);
        const QStringList lines =
            QString::fromLocal8Bit(text.Stdout).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), int(std::size(DemoDevices)) + 1);
        QVERIFY(lines[0].startsWith(QStringLiteral("Device ")));
        QVERIFY(lines[0].contains(QStringLiteral("New firmware")));
        QVERIFY2(
            lines[1].contains(QRegularExpression(QStringLiteral(
                "^Velmora Orbel USB HS +10231 +0 +0 +qcany +3\\.4\\.12 +3\\.5\\.1F +currentdir$"))),
            qPrintable(lines[1]));

        const TCliResult listed = RunCli({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(listed.ExitCode, 0);
        const QJsonObject json = listed.Json();
        QCOMPARE(json.value(QStringLiteral("package")).toString(),
                 QDir(QStringLiteral(VELMORA_DEMO_PACKAGE)).absolutePath());
        const QJsonArray devices = json.value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), qsizetype(std::size(DemoDevices)));
        for (qsizetype i = 0; i < devices.size(); ++i) {
            const QJsonObject device = devices[i].toObject();
            const TDemoDevice &demo = DemoDevices[i];
            QCOMPARE(device.keys(), QStringList({"card", "channel", "driver", "firmware", "name",
                                                 "new_firmware", "serial", "set_folder"}));
            QCOMPARE(device.value(QStringLiteral("name")).toString(), QLatin1String(demo.Name));
            QCOMPARE(device.value(QStringLiteral("serial")).toString(),
                     QString::number(demo.Serial));
            QCOMPARE(device.value(QStringLiteral("card")).toInt(), i < 9 ? int(i) : 10);
            const QJsonValue offered = device.value(QStringLiteral("new_firmware"));
            if (*demo.NewVersion == '\0')
                QVERIFY(offered.isNull());
            else
                QCOMPARE(offered.toString(), QLatin1String(demo.NewVersion));
            QCOMPARE(device.value(QStringLiteral("set_folder")).toString(),
                     QLatin1String(demo.SetFolder));
        }
        // Two-channel devices take up two channel numbers; the row is their first.
        QCOMPARE(devices[2].toObject().value(QStringLiteral("channel")).toInt(), 3);
        QCOMPARE(devices[4].toObject().value(QStringLiteral("firmware")).toString(),
                 QStringLiteral("0.0.0"));
        QCOMPARE(devices[8].toObject().value(QStringLiteral("driver")).toString(),
                 QStringLiteral("qcanl"));
        // Listing programs nothing.
        QCOMPARE(
            CountCalls(Demo.TraceLines(), QStringLiteral("^(DoProgram|SetFilename|register_)")), 0);
    }

    // The same devices, updated once by the wizard's Start and once by the companion, from the
    // same bench: the same library calls, in the same order, from the registrations to the end
    // of the closing refresh, the libraries' output included.
    void updateMakesTheWizardsCalls_data() {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("programmed");
        QTest::newRow("the programmable devices") << ProgrammableSerials() << "Success!" << 7;
        QStringList all;
        for (const TDemoDevice &device : DemoDevices)
            all.append(QString::number(device.Serial));
        // The Logger's programming fails; after it nothing more is programmed.
        QTest::newRow("every device, two of them fail") << all << "Failure!" << 8;
        // Given in any order, devices are programmed in list order.
        QTest::newRow("one that fits, then one without a set")
            << QStringList{QStringLiteral("60042"), QStringLiteral("52001")} << "Failure!" << 1;
    }
    void updateMakesTheWizardsCalls() {
        QFETCH(QStringList, serials);
        QFETCH(QString, status);
        QFETCH(int, programmed);
        QCOMPARE(RunWizard(serials), status);
        const QStringList wizard = Demo.TraceLines();
        QCOMPARE(CountCalls(wizard, QStringLiteral("^DoProgram")), programmed);
        QCOMPARE(CountCalls(wizard, QStringLiteral("^cleanup_and_reset")), serials.size());
        QVERIFY2(wizard[0].startsWith(QStringLiteral("register_printf_callback_orbel(")),
                 qPrintable(wizard[0]));

        QVERIFY(WriteBench());
        Demo.ClearTrace();
        const TCliResult cli =
            RunCli(QStringList{QStringLiteral("update"), QStringLiteral("--yes")} + serials);
        QCOMPARE(cli.ExitCode, status == QLatin1String("Success!") ? 0 : 1);
        const QStringList run = RunCalls(Demo.TraceLines());
        if (run != wizard) {
            for (qsizetype i = 0; i < std::max(run.size(), wizard.size()); ++i)
                if (run.value(i) != wizard.value(i)) {
                    qWarning("first difference at line %lld:\n  wizard: %s\n  cli:    %s",
                             static_cast<long long>(i), qPrintable(wizard.value(i)),
                             qPrintable(run.value(i)));
                    break;
                }
        }
        QCOMPARE(run, wizard);
        QVERIFY2(cli.Stderr.contains(status), qPrintable(cli.Stderr));
    }

    void updateReportsAndWritesTheNewFirmware() {
        const TCliResult result =
            RunCli(QStringList{QStringLiteral("update"), QStringLiteral("--yes"),
                               QStringLiteral("--json")} +
                   ProgrammableSerials());
        QCOMPARE(result.ExitCode, 0);
        // Progress as it came, the outcome and the power-cycle notice, on stderr.
        QVERIFY2(result.Stderr.contains(QStringLiteral("Erasing flash... done\n")),
                 qPrintable(result.Stderr));
        QVERIFY(result.Stderr.contains(QStringLiteral("Success!\n")));
        QVERIFY(result.Stderr.contains(
            QStringLiteral("When updating PCIe or Mini PCIe devices, a complete shutdown of the "
                           "computer is required in order to power cycle the device.")));
        QVERIFY(result.Stderr.contains(
            QStringLiteral("Velmora Orbel USB HS, serial 10231: 3.4.12 \u2192 3.5.31, updated")));

        const QJsonObject json = result.Json();
        QCOMPARE(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("success"));
        QCOMPARE(json.value(QStringLiteral("power_cycle_required")).toBool(), true);
        const QJsonArray devices = json.value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), ProgrammableSerials().size());
        const QJsonObject first = devices[0].toObject();
        QCOMPARE(first.value(QStringLiteral("before")).toString(), QStringLiteral("3.4.12"));
        QCOMPARE(first.value(QStringLiteral("after")).toString(), QStringLiteral("3.5.31"));
        // The bench holds what the devices now report.
        const QString bench = Demo.BenchText();
        QVERIFY(bench.contains(QStringLiteral("firmware=3.5.31")));
        QVERIFY(bench.contains(QStringLiteral("firmware=6.0.44"))); // 6.0.2C
        QVERIFY(!bench.contains(QStringLiteral("firmware=3.4.12")));
    }

    void updateAllOnTheDemoBenchFails() {
        const TCliResult result = RunCli({QStringLiteral("update"), QStringLiteral("--all"),
                                          QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(result.ExitCode, 1);
        QCOMPARE(result.Json().value(QStringLiteral("outcome")).toString(),
                 QStringLiteral("failure"));
        QCOMPARE(result.Json().value(QStringLiteral("devices")).toArray().size(),
                 qsizetype(std::size(DemoDevices)));
        QVERIFY(result.Stderr.contains(QStringLiteral("Failure!")));

        // Without the three devices that fail, --all succeeds.
        QVERIFY(WriteBench({20933, 60042, 10877}));
        const TCliResult good =
            RunCli({QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--yes")});
        QCOMPARE(good.ExitCode, 0);
        QVERIFY(good.Stdout.isEmpty());
    }

    // Every refusal programs nothing and names what was wrong.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        const QString package = QStringLiteral(VELMORA_DEMO_PACKAGE);
        QTest::newRow("no --yes, no terminal")
            << QStringList{"update", "--all"} << package << "not updating without --yes";
        QTest::newRow("a serial that is not attached")
            << QStringList{"update", "--yes", "10231", "99999"} << package
            << "no attached device has the serial number 99999";
        QTest::newRow("a folder that is no package")
            << QStringList{"update", "--all", "--yes"} << QDir::tempPath()
            << "is not a firmware package folder";
        QTest::newRow("a package folder that does not exist")
            << QStringList{"--package", "/nonexistent/velmora", "update", "--all", "--yes"}
            << package << "cannot use /nonexistent/velmora as the firmware package folder";
        QTest::newRow("a bad option")
            << QStringList{"update", "--al"} << package << "unknown option --al";
        QTest::newRow("no command") << QStringList{} << package << "no command given";
    }
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        const TCliResult result = RunCli(arguments, folder);
        QCOMPARE(result.ExitCode, 2);
        QVERIFY2(result.Stderr.contains(message), qPrintable(result.Stderr));
        QVERIFY(result.Stdout.isEmpty());
        QCOMPARE(CountCalls(Demo.TraceLines(), QStringLiteral("^(DoProgram|SetFilename|cleanup_)")),
                 0);
        QVERIFY(Demo.BenchText().contains(QStringLiteral("firmware=3.4.12")));
    }

    // A serial number several attached devices share names every one of them.
    void aSharedSerialNumberNamesEveryDeviceWithIt() {
        QString bench = Demo.BenchText();
        bench.replace(QStringLiteral("serial=52310"), QStringLiteral("serial=52001"));
        QVERIFY(Demo.WriteBenchText(bench));
        const TCliResult result =
            RunCli({QStringLiteral("update"), QStringLiteral("52001"), QStringLiteral("--yes")});
        QCOMPARE(result.ExitCode, 0);
        const QStringList trace = Demo.TraceLines();
        QCOMPARE(CountCalls(trace, QStringLiteral("^DoProgram\\(")), 2);
        QVERIFY(trace.contains(QStringLiteral("DoProgram(5) = 0")));
        QVERIFY(trace.contains(QStringLiteral("DoProgram(6) = 0")));
    }

    void noAttachedDeviceIsAUsageError() {
        QVERIFY(WriteBench({10231, 20417, 30112, 30588, 41009, 52001, 52310, 20933, 60042, 10877}));
        const TCliResult update =
            RunCli({QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--yes")});
        QCOMPARE(update.ExitCode, 2);
        QVERIFY2(update.Stderr.contains(QStringLiteral("no device is attached")),
                 qPrintable(update.Stderr));
        const TCliResult list = RunCli({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(list.ExitCode, 0);
        QVERIFY(list.Json().value(QStringLiteral("devices")).toArray().isEmpty());
    }

    // A line a library redraws with carriage returns: raw on a terminal, where it redraws in
    // place; one line per redraw in a pipe or file.
    void carriageReturnsOnATerminalAndElsewhere() {
        QString bench = Demo.BenchText();
        bench.replace(QStringLiteral("serial=10231\n"),
                      QStringLiteral("serial=10231\nprogress_updates=3\n"));
        QVERIFY(Demo.WriteBenchText(bench));

        const TCliResult piped =
            RunCli({QStringLiteral("update"), QStringLiteral("10231"), QStringLiteral("--yes")});
        QCOMPARE(piped.ExitCode, 0);
        QVERIFY2(piped.Stderr.contains(QStringLiteral(
                     "done\nWriting block 1/3\nWriting block 2/3\nWriting block 3/3\nVerifying")),
                 qPrintable(piped.Stderr));
        QVERIFY(!piped.Stderr.contains(QLatin1Char('\r')));

        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (util-linux) is needed for a terminal");
        QVERIFY(Demo.WriteBenchText(bench)); // device 10231 again as it was before the piped run
        const TCliResult terminal =
            RunCli({QStringLiteral("-qec"), QStringLiteral("'%1' update 10231 --yes").arg(Cli),
                    QStringLiteral("/dev/null")},
                   {}, {}, script);
        QCOMPARE(terminal.ExitCode, 0);
        // The terminal turns each line feed into CR LF; the redraws come as they were printed.
        QVERIFY2(
            terminal.Stdout.contains("\rWriting block 1/3\rWriting block 2/3\rWriting block 3/3\r"),
            terminal.Stdout.constData());
    }

    // One run per machine: while another run holds the lock, nothing is started, exit 3.
    void aLockedRunStartsNothing() {
        TFileRunLock other;
        QString why;
        if (other.TryTake(why) != TRunLock::TResult::Taken)
            QSKIP("another run on this machine holds the run lock, or it cannot be taken");
        const TCliResult locked = RunCli({QStringLiteral("update"), QStringLiteral("10231"),
                                          QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(locked.ExitCode, 3);
        QVERIFY2(locked.Stderr.contains(QStringLiteral("another run is programming devices")),
                 qPrintable(locked.Stderr));
        // The holder is this test program.
        QVERIFY2(
            locked.Stderr.contains(
                QStringLiteral("; nothing was started (the lock is held by process %1, %2)\n")
                    .arg(QCoreApplication::applicationPid())
                    .arg(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())),
            qPrintable(locked.Stderr));
        QVERIFY(locked.Stdout.isEmpty());
        QCOMPARE(CountCalls(Demo.TraceLines(), QStringLiteral("^(register_|DoProgram|cleanup_)")),
                 0);
        QVERIFY(Demo.BenchText().contains(QStringLiteral("firmware=3.4.12")));

        // Once the other run has ended, the same command runs.
        other.Release();
        const TCliResult free =
            RunCli({QStringLiteral("update"), QStringLiteral("10231"), QStringLiteral("--yes")});
        QCOMPARE(free.ExitCode, 0);
        QVERIFY(Demo.BenchText().contains(QStringLiteral("firmware=3.5.31")));
    }

    // On a terminal it lists what it will do and asks; only yes goes ahead.
    void asksOnATerminal_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no") << QByteArray("n\n") << 2;
        QTest::newRow("nothing") << QByteArray("\n") << 2;
        QTest::newRow("yes") << QByteArray("yes\n") << 0;
    }
    void asksOnATerminal() {
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (util-linux) is needed for a terminal");
        // script gives the program a terminal and types the answer into it.
        const QString command = QStringLiteral("'%1' update 10231").arg(Cli);
        const TCliResult result = RunCli(
            {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")}, {}, answer, script);
        QCOMPARE(result.ExitCode, exitCode);
        const QString shown = QString::fromLocal8Bit(result.Stdout);
        QVERIFY2(shown.contains(QStringLiteral("Velmora Orbel USB HS")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("Update 1 device(s)?")));
        const qsizetype programmed =
            CountCalls(Demo.TraceLines(), QStringLiteral("^DoProgramOrbel\\(\"qcany\", 0\\) = 0"));
        QCOMPARE(programmed, exitCode == 0 ? 1 : 0);
        if (exitCode != 0)
            QVERIFY(shown.contains(QStringLiteral("Nothing was updated.")));
    }

    // Ctrl+C while a device is written: the run goes on to its end, restart included.
    void anInterruptWaitsForTheRunsEnd() {
        QVERIFY(WriteBench({}, 1500)); // long enough to be inside the run when the signals come
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_BENCH"), Demo.Bench);
        environment.insert(QStringLiteral("VELMORA_TRACE"), Demo.Trace);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        process.start(Cli, {QStringLiteral("update"), QStringLiteral("--yes"),
                            QStringLiteral("10231"), QStringLiteral("20417")});
        QVERIFY(process.waitForStarted());
        QByteArray error;
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("Erasing flash..."), 20000);
        ::kill(pid_t(process.processId()), SIGINT);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(30000));
        error += process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(error.contains("the run goes on to its end"), error.constData());
        QVERIFY(error.contains("Success!"));
        const QStringList trace = Demo.TraceLines();
        QVERIFY(trace.contains(QStringLiteral("DoProgramOrbel(\"qcanyr\", 1) = 0")));
        QVERIFY(trace.contains(QStringLiteral("cleanup_and_reset_orbel(\"qcanyr\", 1) = 0")));
    }

    // No display needed: the program links QtCore and none of Qt's display libraries.
    void linksNoDisplayLibrary() {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), Cli});
        QVERIFY(readelf.waitForFinished());
        const QString dynamic = QString::fromLocal8Bit(readelf.readAllStandardOutput());
        QVERIFY2(dynamic.contains(QStringLiteral("[libQt6Core.so.6]")), qPrintable(dynamic));
        QVERIFY2(!dynamic.contains(QRegularExpression(QStringLiteral("libQt6(Gui|Widgets|Svg)"))),
                 qPrintable(dynamic));
        QProcess ldd;
        ldd.start(QStringLiteral("ldd"), {Cli});
        QVERIFY(ldd.waitForFinished());
        const QString loaded = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        QVERIFY(loaded.contains(QStringLiteral("libQt6Core.so.6")));
        QVERIFY2(!loaded.contains(
                     QRegularExpression(QStringLiteral("libQt6(Gui|Widgets)|libGL|libxcb"))),
                 qPrintable(loaded));
    }

    void helpAndVersion() {
        const TCliResult help = RunCli({QStringLiteral("--help")});
        QCOMPARE(help.ExitCode, 0);
        QVERIFY(help.Stdout.startsWith("Usage: velmora-firmware-cli"));
        const TCliResult version = RunCli({QStringLiteral("--version")});
        QCOMPARE(version.ExitCode, 0);
        QCOMPARE(version.Stdout, QByteArray("velmora-firmware-cli " VELMORA_VERSION "\n"));
    }
};

QTEST_MAIN(TCliTest)
#include "tst_cli.moc"
