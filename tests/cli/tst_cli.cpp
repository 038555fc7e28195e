// velmora-firmware-cli end to end: the real program over the real stand-in libraries, on the
// demo package and a copy of the demo bench, with the stand-ins' call trace. The wizard's own
// run over the same devices (its flash libraries in their host, as the program has them) is the
// measure of the update's library calls.
#include "JsonSchema.h"
#include "TDemoRunFixture.h"
#include "TPlantedFifo.h"

#include "TRunLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
#include <csignal>
#include <memory>
#include <set>
#include <sys/types.h>
#include <unistd.h>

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

// Terminal output without the status line's own drawing: the row it makes under the text (a line
// feed, the cursor back up and right), and each drawing between saving and restoring the cursor.
QByteArray WithoutStatusLine(const QByteArray &terminal) {
    QString text = QString::fromUtf8(terminal);
    text.remove(QRegularExpression(QStringLiteral(R"(\x{1b}7.*?\x{1b}8)"),
                                   QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral(R"(\r?\n\x{1b}\[A(\x{1b}\[\d+C)?)")));
    return text.toUtf8();
}

// The calls that program or restart a device, or begin a run: none of them when nothing is done.
const QString ProgrammingCalls =
    QStringLiteral("^(register_printf_callback|SetFilename|DoProgram|cleanup_and_reset)");

struct TCliResult {
    int ExitCode = -1;
    QByteArray Stdout;
    QString Stderr;
    QJsonObject Json() const { return QJsonDocument::fromJson(Stdout).object(); }
};

} // namespace

// The program saves its run reports in StateHome during the tests, as the wizard does.
class TCliTest : public QObject, TDemoRunFixture {
    Q_OBJECT

    // What the program printed on standard output with --json, by the command line, for the
    // schema check at the end of each test.
    QList<QPair<QString, QByteArray>> JsonOutputs;
    // The language the program is run in (LANGUAGE); empty: the test's own.
    QString Language;
    // The state folder the program is run with; empty: StateHome.
    QString State;
    // The file the program reads its boot id from; empty: the kernel's.
    QString BootFile;
    // The history's folder of reports, made once for all its cases, and the FIFO among them.
    std::unique_ptr<QTemporaryDir> HistoryState;
    std::unique_ptr<TPlantedFifo> HistoryFifo;

    // The demo bench with short programming times, leaving out the given devices.
    bool WriteBench(const std::set<int> &leftOut = {}, int programMs = 40) {
        return Demo.Write(programMs, leftOut);
    }

    // The program's environment over the test's bench and trace, with its state in stateHome.
    QProcessEnvironment Environment(const QString &stateHome) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_BENCH"), Demo.Bench);
        environment.insert(QStringLiteral("VELMORA_TRACE"), Demo.Trace);
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        if (!BootFile.isEmpty())
            environment.insert(QStringLiteral("VELMORA_BOOT_ID_FILE"), BootFile);
        return environment;
    }

    TCliResult RunCli(const QStringList &arguments, const QString &folder = {},
                      const QByteArray &input = {}, const QString &program = Cli) {
        QProcess process;
        QProcessEnvironment environment = Environment(State.isEmpty() ? StateHome : State);
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!Language.isEmpty())
            environment.insert(QStringLiteral("LANGUAGE"), Language);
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
        if (program == Cli && AsksForJson(arguments))
            JsonOutputs.append({arguments.join(QLatin1Char(' ')), result.Stdout});
        return result;
    }

    static bool AsksForJson(const QStringList &arguments) {
        const qsizetype end = arguments.indexOf(QStringLiteral("--"));
        return arguments.mid(0, end < 0 ? arguments.size() : end)
                   .contains(QStringLiteral("--json")) &&
               !arguments.contains(QStringLiteral("--help")) &&
               !arguments.contains(QStringLiteral("--version"));
    }

    // The run reports saved since the last test, oldest first.
    QStringList SavedReports() const {
        QStringList files;
        QDirIterator it(StateHome, {QStringLiteral("*.json")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
        files.sort();
        return files;
    }

    // The wizard over the same libraries: checks the rows of the given serial numbers, goes to
    // the update page and presses Start. Answers the status text at the end.
    QString RunWizard(const QStringList &serials) {
        TMainForm form(Window.Services());
        if (!Start(form))
            return QStringLiteral("device page not reached");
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
    void initTestCase() { QVERIFY(Enter()); }
    void cleanupTestCase() { Leave(); }
    void init() {
        QVERIFY(Reset(40));
        JsonOutputs.clear();
        QVERIFY(QDir(StateHome).removeRecursively());
    }

    // Every document the program wrote, on standard output with --json and as a saved report,
    // is one JSON object of the schema docs/report.md documents.
    void cleanup() {
        QString error;
        const TJsonSchema schema(DocumentSchema(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QList<QPair<QString, QByteArray>> documents = JsonOutputs;
        JsonOutputs.clear();
        for (const QString &file : SavedReports()) {
            QFile report(file);
            QVERIFY(report.open(QIODevice::ReadOnly));
            documents.append({file, report.readAll()});
        }
        for (const auto &[what, bytes] : documents) {
            QJsonParseError parse;
            const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
            QVERIFY2(parse.error == QJsonParseError::NoError && document.isObject(),
                     qPrintable(QStringLiteral("%1: no JSON object: %2")
                                    .arg(what, QString::fromUtf8(bytes.left(200)))));
            const QStringList errors = schema.Errors(document.object());
            QVERIFY2(errors.isEmpty(),
                     qPrintable(what + QStringLiteral(":\n") + errors.join(QLatin1Char('\n'))));
        }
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
                                                 "offered", "serial", "set_folder"}));
            QCOMPARE(device.value(QStringLiteral("name")).toString(), QLatin1String(demo.Name));
            QCOMPARE(device.value(QStringLiteral("serial")).toString(),
                     QString::number(demo.Serial));
            QCOMPARE(device.value(QStringLiteral("card")).toInt(), i < 9 ? int(i) : 10);
            const QJsonValue offered = device.value(QStringLiteral("offered"));
            if (*demo.NewVersion == '\0')
                QVERIFY(offered.isNull());
            else
                QCOMPARE(offered[QStringLiteral("text")].toString(),
                         QLatin1String(demo.NewVersion));
            QCOMPARE(device.value(QStringLiteral("set_folder")).toString(),
                     QLatin1String(demo.SetFolder));
        }
        // Two-channel devices take up two channel numbers; the row is their first.
        QCOMPARE(devices[2].toObject().value(QStringLiteral("channel")).toInt(), 3);
        QCOMPARE(devices[4].toObject().value(QStringLiteral("firmware")).toObject(),
                 (QJsonObject{{"text", "0.0.0"}, {"numbers", QJsonArray{0, 0, 0}}}));
        // The same version written in hexadecimal and as numbers.
        QCOMPARE(devices[2].toObject().value(QStringLiteral("offered")).toObject(),
                 (QJsonObject{{"text", "2.7.10B"}, {"numbers", QJsonArray{2, 7, 267}}}));
        QCOMPARE(json.value(QStringLiteral("format")).toObject(),
                 (QJsonObject{{"name", "velmora-device-list"}, {"version", 1}}));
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
        QTest::newRow("the programmable devices") << ProgrammableSerials() << "Success!" << 6;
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
        QCOMPARE(first.value(QStringLiteral("firmware"))[QStringLiteral("text")].toString(),
                 QStringLiteral("3.4.12"));
        QCOMPARE(first.value(QStringLiteral("after"))[QStringLiteral("text")].toString(),
                 QStringLiteral("3.5.31"));
        QVERIFY(first.value(QStringLiteral("version_changed")).toBool());
        // The saved report is the same document.
        const QStringList saved = SavedReports();
        QCOMPARE(saved.size(), 1);
        QFile report(saved.first());
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(report.readAll()).object(), json);
        // The bench holds what the devices now report.
        const QString bench = Demo.BenchText();
        QVERIFY(bench.contains(QStringLiteral("firmware=3.5.31")));
        QVERIFY(bench.contains(QStringLiteral("firmware=6.0.44"))); // 6.0.2C
        QVERIFY(!bench.contains(QStringLiteral("firmware=3.4.12")));
    }

    // --all on the whole demo bench: the Logger's programming fails, and the device after it is
    // not programmed. Run again, it takes those two only: the others are up to date or skipped.
    void updateAllOnTheDemoBenchFails() {
        const TCliResult result = RunCli({QStringLiteral("update"), QStringLiteral("--all"),
                                          QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(result.ExitCode, 1);
        QCOMPARE(result.Json().value(QStringLiteral("outcome")).toString(),
                 QStringLiteral("failure"));
        const QJsonArray devices = result.Json().value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), qsizetype(std::size(DemoDevices)));
        QVERIFY(result.Stderr.contains(QStringLiteral("Failure!")));
        QStringList results;
        for (const QJsonValue &device : devices)
            results.append(device[QStringLiteral("result")].toString() + QLatin1Char('/') +
                           device[QStringLiteral("skip_reason")].toString());
        QCOMPARE(results, QStringList({"updated/", "updated/", "updated/", "skipped/no_firmware",
                                       "skipped/version_unreadable", "updated/", "updated/",
                                       "failed/", "skipped/no_firmware", "not_programmed/"}));
        QCOMPARE(CountCalls(Demo.TraceLines(), QStringLiteral("^DoProgram")), 6);
        // The Logger's reason is the library's last line before its status, in the report and
        // in the summary on standard error.
        const QString reason = devices[7][QStringLiteral("error")].toString();
        QVERIFY2(reason.startsWith(QStringLiteral("No firmware image in ")) &&
                     reason.contains(QStringLiteral("/morbel fits card 7")),
                 qPrintable(reason));
        QVERIFY2(result.Stderr.contains(QStringLiteral("failed (status -9): ") + reason),
                 qPrintable(result.Stderr));

        Demo.ClearTrace();
        const TCliResult again = RunCli({QStringLiteral("update"), QStringLiteral("--all"),
                                         QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(again.ExitCode, 1);
        const QStringList trace = Demo.TraceLines();
        QCOMPARE(CountCalls(trace, QStringLiteral("^DoProgram")), 1);
        QVERIFY(trace.contains(QStringLiteral("DoProgramOrbel(\"qcany\", 7) = -9")));
        QCOMPARE(CountCalls(trace, QStringLiteral("^cleanup_and_reset")), 2); // cards 7 and 10
        QVERIFY2(again.Stderr.contains(QStringLiteral(
                     "Velmora Orbel USB HS, serial 10231: 3.5.31 \u2192 3.5.31, already up to "
                     "date")),
                 qPrintable(again.Stderr));

        // As the README says: without the two devices that fail every run it converges.
        Demo.ClearTrace();
        const TCliResult without =
            RunCli({QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--exclude"),
                    QStringLiteral("20933"), QStringLiteral("--exclude"), QStringLiteral("10877"),
                    QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(without.ExitCode, 0);
        QCOMPARE(CountCalls(Demo.TraceLines(), QStringLiteral("^DoProgram")), 0);
    }

    // The command an operator repeats: the first run updates the devices offered newer firmware
    // and skips the others without failing; the second finds nothing to do, calls no flash
    // library to program or restart, saves no report and succeeds.
    void updateAllTwiceConverges() {
        // The demo bench without the two devices that fail every run (the Logger has no image
        // in the package, rev B never takes its update).
        QVERIFY(WriteBench({20933, 10877}));
        const QStringList command = {QStringLiteral("update"), QStringLiteral("--all"),
                                     QStringLiteral("--yes"), QStringLiteral("--json")};
        const TCliResult first = RunCli(command);
        QCOMPARE(first.ExitCode, 0);
        QVERIFY2(first.Stderr.trimmed().endsWith(QStringLiteral("Success!")) ||
                     first.Stderr.contains(QStringLiteral("Success!\n")),
                 qPrintable(first.Stderr));
        const QStringList firstTrace = Demo.TraceLines();
        QCOMPARE(CountCalls(firstTrace, QStringLiteral("^DoProgram")), 5);
        // Leaf Light HS (version unreadable) and Mini PCIe HS (nothing offered) are left alone.
        QVERIFY(!firstTrace.contains(QStringLiteral("DoProgram(4) = 0")));
        QVERIFY(!firstTrace.contains(QStringLiteral("DoProgramOrbel(\"qcany\", 3) = 0")));
        const QJsonArray firstDevices = first.Json().value(QStringLiteral("devices")).toArray();
        QCOMPARE(firstDevices.size(), 8);
        int changed = 0;
        for (const QJsonValue &device : firstDevices)
            changed += device[QStringLiteral("version_changed")].toBool() ? 1 : 0;
        QCOMPARE(changed, 5);
        QCOMPARE(SavedReports().size(), 1);

        Demo.ClearTrace();
        const QString bench = Demo.BenchText();
        const TCliResult second = RunCli(command);
        QCOMPARE(second.ExitCode, 0);
        const QStringList secondTrace = Demo.TraceLines();
        QCOMPARE(CountCalls(secondTrace, ProgrammingCalls), 0);
        QCOMPARE(Demo.BenchText(), bench);
        // Its only library calls are those that read the device list, as list makes them.
        Demo.ClearTrace();
        QCOMPARE(RunCli({QStringLiteral("list")}).ExitCode, 0);
        QCOMPARE(secondTrace, Demo.TraceLines());
        QCOMPARE(SavedReports().size(), 1); // no run, no report
        const QStringList lines = second.Stderr.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!lines.isEmpty() && lines.last() == QStringLiteral("Success!"),
                 qPrintable(second.Stderr));
        QVERIFY(second.Stderr.contains(QStringLiteral("Nothing to update")));
        const QJsonObject report = second.Json();
        QCOMPARE(report.value(QStringLiteral("outcome")).toString(), QStringLiteral("success"));
        QStringList reasons;
        for (const QJsonValue &device : report.value(QStringLiteral("devices")).toArray()) {
            QCOMPARE(device[QStringLiteral("result")].toString(), QStringLiteral("skipped"));
            QVERIFY(!device[QStringLiteral("version_changed")].toBool());
            QVERIFY(!device[QStringLiteral("programmed")].toBool());
            reasons.append(device[QStringLiteral("skip_reason")].toString());
        }
        QCOMPARE(reasons,
                 QStringList({"up_to_date", "up_to_date", "up_to_date", "no_firmware",
                              "version_unreadable", "up_to_date", "up_to_date", "no_firmware"}));

        // Without --json: the same, and nothing on standard output.
        Demo.ClearTrace();
        const TCliResult plain =
            RunCli({QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--yes")});
        QCOMPARE(plain.ExitCode, 0);
        QVERIFY(plain.Stdout.isEmpty());
        QCOMPARE(CountCalls(Demo.TraceLines(), ProgrammingCalls), 0);
    }

    // --reinstall takes the devices already up to date, --allow-older those offered an older
    // version, --exclude leaves a device out whatever else says; named devices are programmed
    // as named.
    void optionsWidenOrNarrowAll_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("programmed");
        QTest::addColumn<QString>("usbReason");
        // 10231 runs 3.6.0, newer than the 3.5.1F (3.5.31) offered; 20417 runs what it is
        // offered.
        QTest::newRow("--all") << QStringList{"--all"} << QStringList{"52001", "52310", "30112"}
                               << "older_offered";
        QTest::newRow("--allow-older") << QStringList{"--all", "--allow-older"}
                                       << QStringList{"10231", "52001", "52310", "30112"} << "";
        QTest::newRow("--reinstall")
            << QStringList{"--all", "--reinstall"}
            << QStringList{"20417", "52001", "52310", "30112", "41009"} << "older_offered";
        QTest::newRow("--exclude twice")
            << QStringList{"--all", "--allow-older", "--exclude", "10231", "--exclude=30112"}
            << QStringList{"52001", "52310"} << "excluded";
        QTest::newRow("named, older and up to date")
            << QStringList{"10231", "20417"} << QStringList{"10231", "20417"} << "";
        QTest::newRow("named and excluded")
            << QStringList{"10231", "20417", "--exclude", "20417"} << QStringList{"10231"} << "";
    }
    void optionsWidenOrNarrowAll() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, programmed);
        QFETCH(QString, usbReason);
        QVERIFY(WriteBench({20933, 10877})); // without the two that fail every run
        QString bench = Demo.BenchText();
        bench.replace(QStringLiteral("firmware=3.4.12"), QStringLiteral("firmware=3.6.0"));
        bench.replace(QStringLiteral("firmware=4.1.9\nean=0x30008821"),
                      QStringLiteral("firmware=4.2.28\nean=0x30008821"));
        QVERIFY(Demo.WriteBenchText(bench));
        const QStringList command =
            QStringList{QStringLiteral("update"), QStringLiteral("--json")} + options;

        // The plan says what the run then does, and touches nothing.
        const TCliResult plan = RunCli(command + QStringList{QStringLiteral("--dry-run")});
        QCOMPARE(plan.ExitCode, 0);
        QCOMPARE(CountCalls(Demo.TraceLines(), ProgrammingCalls), 0);
        QCOMPARE(Demo.BenchText(), bench);
        QStringList planned;
        QString planReason;
        for (const QJsonValue &device : plan.Json().value(QStringLiteral("devices")).toArray()) {
            if (device[QStringLiteral("action")].toString() == QLatin1String("update"))
                planned.append(device[QStringLiteral("serial")].toString());
            if (device[QStringLiteral("serial")].toString() == QLatin1String("10231"))
                planReason = device[QStringLiteral("skip_reason")].toString();
        }
        std::sort(planned.begin(), planned.end());
        std::sort(programmed.begin(), programmed.end());
        QCOMPARE(planned, programmed);
        QCOMPARE(planReason, usbReason);

        const TCliResult run = RunCli(command + QStringList{QStringLiteral("--yes")});
        QStringList taken;
        QString runReason;
        for (const QJsonValue &device : run.Json().value(QStringLiteral("devices")).toArray()) {
            if (device[QStringLiteral("programmed")].toBool())
                taken.append(device[QStringLiteral("serial")].toString());
            if (device[QStringLiteral("serial")].toString() == QLatin1String("10231"))
                runReason = device[QStringLiteral("skip_reason")].toString();
        }
        std::sort(taken.begin(), taken.end());
        QCOMPARE(taken, programmed);
        QCOMPARE(runReason, usbReason);
        QCOMPARE(CountCalls(Demo.TraceLines(), QStringLiteral("^DoProgram")),
                 qsizetype(programmed.size()));
    }

    // --dry-run prints the plan and touches nothing: no library call that programs or restarts,
    // no lock, no report, no question; also with --yes.
    void aDryRunTouchesNothing() {
        TFileRunLock other;
        QString why;
        const bool locked = other.TryTake(why) == TRunLock::TResult::Taken;
        const QString bench = Demo.BenchText();
        const TCliResult text = RunCli({QStringLiteral("update"), QStringLiteral("--all"),
                                        QStringLiteral("--dry-run"), QStringLiteral("--yes")});
        QCOMPARE(text.ExitCode, 0);
        const QStringList shown =
            QString::fromLocal8Bit(text.Stdout).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(shown.size(), qsizetype(std::size(DemoDevices)) + 1);
        QVERIFY2(shown[0].endsWith(QStringLiteral("Plan")), qPrintable(shown[0]));
        QVERIFY2(shown[1].contains(QStringLiteral(" 10231 ")) &&
                     shown[1].endsWith(QStringLiteral("update to 3.5.1F")),
                 qPrintable(shown[1]));
        QVERIFY2(shown[4].endsWith(QStringLiteral("skipped: no firmware in this package")),
                 qPrintable(shown[4]));
        QVERIFY(text.Stderr.contains(QStringLiteral("Dry run: 7 devices would be updated")));
        const TCliResult json = RunCli({QStringLiteral("update"), QStringLiteral("--all"),
                                        QStringLiteral("--dry-run"), QStringLiteral("--json")});
        QCOMPARE(json.ExitCode, 0);
        QCOMPARE(json.Json().value(QStringLiteral("format"))[QStringLiteral("name")].toString(),
                 QStringLiteral("velmora-update-plan"));
        QCOMPARE(json.Json().value(QStringLiteral("devices")).toArray().size(),
                 qsizetype(std::size(DemoDevices)));
        QCOMPARE(CountCalls(Demo.TraceLines(), ProgrammingCalls), 0);
        QCOMPARE(Demo.BenchText(), bench);
        QVERIFY(SavedReports().isEmpty());
        if (!locked)
            qInfo("another run held the run lock: the dry run ran beside it");
    }

    // One answer per run: the exit code, the JSON's outcome and status text, and the last
    // status line on stderr agree with every device's verdict. A PCIe card programmed with
    // status 0 asks for the shutdown on stderr, also when the run failed.
    void theOutcomeFollowsEveryDevicesVerdict_data() {
        QTest::addColumn<QStringList>("serials");
        QTest::addColumn<bool>("success");
        QTest::addColumn<bool>("powerCycle");
        QTest::newRow("updated") << QStringList{"10231"} << true << false;
        QTest::newRow("one did not take") << QStringList{"10231", "10877"} << false << false;
        QTest::newRow("PCIe card, then no firmware")
            << QStringList{"30112", "60042"} << false << true;
        QTest::newRow("PCIe card alone") << QStringList{"30112"} << true << true;
    }
    void theOutcomeFollowsEveryDevicesVerdict() {
        QFETCH(QStringList, serials);
        QFETCH(bool, success);
        QFETCH(bool, powerCycle);
        const TCliResult result =
            RunCli(QStringList{QStringLiteral("update"), QStringLiteral("--yes"),
                               QStringLiteral("--json")} +
                   serials);
        QCOMPARE(result.ExitCode, success ? 0 : 1);
        const QString status = success ? QStringLiteral("Success!") : QStringLiteral("Failure!");
        const QJsonObject json = result.Json();
        QCOMPARE(json.value(QStringLiteral("outcome")).toString(),
                 success ? QStringLiteral("success") : QStringLiteral("failure"));
        QCOMPARE(json.value(QStringLiteral("status_text")).toString(), status);
        QCOMPARE(json.value(QStringLiteral("power_cycle_required")).toBool(), powerCycle);
        const QString notice =
            QStringLiteral("When updating PCIe or Mini PCIe devices, a complete shutdown of the "
                           "computer is required in order to power cycle the device.");
        QStringList lines = result.Stderr.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.count(notice), powerCycle ? 1 : 0);
        // The notice follows the outcome, as the window's box follows its status text.
        if (powerCycle)
            QCOMPARE(lines.takeLast(), notice);
        QVERIFY(!lines.isEmpty());
        QCOMPARE(lines.last(), status);
        QCOMPARE(lines.count(QStringLiteral("Success!")), success ? 1 : 0);
    }

    // A reader that goes away (a closed pipe, a dropped ssh session) changes nothing: the run
    // goes on to its end, its report is saved and the exit code is the run's.
    void aVanishedReaderChangesNothing_data() {
        QTest::addColumn<QString>("pipeline");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("stdout closed at once") << QStringLiteral("\"$@\" 2>/dev/null | true") << 0;
        QTest::newRow("stdout and stderr closed after a byte")
            << QStringLiteral("\"$@\" 2>&1 | head -c 1 >/dev/null") << 0;
        QTest::newRow("a failed run, both closed")
            << QStringLiteral("\"$@\" 10877 2>&1 | head -c 1 >/dev/null") << 1;
    }
    void aVanishedReaderChangesNothing() {
        QFETCH(QString, pipeline);
        QFETCH(int, exitCode);
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QProcess shell;
        const QProcessEnvironment environment = Environment(state.path());
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        shell.start(QStringLiteral("bash"),
                    {QStringLiteral("-c"), pipeline + QStringLiteral("; exit ${PIPESTATUS[0]}"),
                     QStringLiteral("bash"), Cli, QStringLiteral("update"), QStringLiteral("--yes"),
                     QStringLiteral("--json"), QStringLiteral("10231")});
        QVERIFY(shell.waitForFinished(60000));
        QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
        QCOMPARE(shell.exitCode(), exitCode);
        const QStringList trace = Demo.TraceLines();
        QVERIFY(trace.contains(QStringLiteral("DoProgramOrbel(\"qcany\", 0) = 0")));
        QVERIFY(trace.contains(QStringLiteral("cleanup_and_reset_orbel(\"qcany\", 0) = 0")));
        const QDir runs(state.filePath(QStringLiteral("velmora-firmware-update/runs")));
        const QStringList reports = runs.entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QFile report(runs.filePath(reports.first()));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(report.readAll())
                     .object()
                     .value(QStringLiteral("outcome"))
                     .toString(),
                 exitCode == 0 ? QStringLiteral("success") : QStringLiteral("failure"));
    }

    // Every refusal programs nothing and names what was wrong.
    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("code");
        const QString package = QStringLiteral(VELMORA_DEMO_PACKAGE);
        QTest::newRow("no --yes, no terminal")
            << QStringList{"update", "--all"} << package << "not updating without --yes"
            << "confirmation_needed";
        QTest::newRow("a serial that is not attached")
            << QStringList{"update", "--yes", "10231", "99999"} << package
            << "no attached device has the serial number 99999"
            << "serial_not_attached";
        // Without a terminal to confirm on, the wrong serial number is still the first word.
        QTest::newRow("a serial that is not attached, no --yes, no terminal")
            << QStringList{"update", "99999"} << package
            << "no attached device has the serial number 99999"
            << "serial_not_attached";
        QTest::newRow("a folder that is no package")
            << QStringList{"update", "--all", "--yes"} << QDir::tempPath()
            << "is not a firmware package folder"
            << "package_folder";
        QTest::newRow("a folder that is no package, dry run")
            << QStringList{"update", "--all", "--dry-run"} << QDir::tempPath()
            << "is not a firmware package folder"
            << "package_folder";
        QTest::newRow("a package folder that does not exist")
            << QStringList{"--package", "/nonexistent/velmora", "update", "--all", "--yes"}
            << package << "cannot use /nonexistent/velmora as the firmware package folder"
            << "package_folder";
        QTest::newRow("a bad option") << QStringList{"update", "--al"} << package
                                      << "unknown option --al; did you mean --all?"
                                      << "usage";
        QTest::newRow("no command") << QStringList{} << package << "no command given"
                                    << "usage";
        QTest::newRow("history of a device named as an operand")
            << QStringList{"history", "10231"} << package << "history takes no devices: 10231"
            << "usage";
        QTest::newRow("a history option with list")
            << QStringList{"list", "--serial", "10231"} << package
            << "--serial belongs to history, not to list"
            << "usage";
        QTest::newRow("a limit of no runs") << QStringList{"history", "--limit", "0"} << package
                                            << "--limit 0: not a number of runs from 1 up"
                                            << "usage";
        QTest::newRow("history of a package")
            << QStringList{"--package", package, "history"} << package
            << "--package belongs to list and update, not to history"
            << "usage";
    }
    // Each also with --json: the same message in an error document on standard output.
    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QFETCH(QString, code);
        const TCliResult result = RunCli(arguments, folder);
        QCOMPARE(result.ExitCode, 2);
        QVERIFY2(result.Stderr.contains(message), qPrintable(result.Stderr));
        QVERIFY(result.Stdout.isEmpty());

        const TCliResult json = RunCli(arguments + QStringList{QStringLiteral("--json")}, folder);
        QCOMPARE(json.ExitCode, 2);
        const QJsonObject error = json.Json();
        QCOMPARE(error.value(QStringLiteral("format"))[QStringLiteral("name")].toString(),
                 QStringLiteral("velmora-error"));
        QCOMPARE(error.value(QStringLiteral("code")).toString(), code);
        QCOMPARE(error.value(QStringLiteral("exit_code")).toInt(), 2);
        QVERIFY2(error.value(QStringLiteral("message")).toString().contains(message),
                 json.Stdout.constData());
        QVERIFY(error.value(QStringLiteral("lock_holder")).isNull());

        QCOMPARE(CountCalls(Demo.TraceLines(), ProgrammingCalls), 0);
        QVERIFY(Demo.BenchText().contains(QStringLiteral("firmware=3.4.12")));
        QVERIFY(SavedReports().isEmpty());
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
        // What to check follows, not the usage, which would not help.
        QVERIFY2(update.Stderr.contains(QStringLiteral(
                     "no device is attached\nCheck that the devices are connected and that "
                     "their driver is loaded. This build's stand-in libraries attach the devices "
                     "of the bench file that VELMORA_BENCH names.\n")),
                 qPrintable(update.Stderr));
        QVERIFY2(!update.Stderr.contains(QStringLiteral("--help")), qPrintable(update.Stderr));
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
        QVERIFY2(WithoutStatusLine(terminal.Stdout)
                     .contains("\rWriting block 1/3\rWriting block 2/3\rWriting block 3/3\r"),
                 terminal.Stdout.constData());
    }

    // The run's progress under the libraries' text: in a pipe a line as each device starts and
    // ends, on a terminal one live line per device counting up, with --json none; and the list's
    // remark on what an update of each device would be.
    void progressLinesAndRemarks() {
        QString bench = Demo.BenchText();
        bench.replace(QStringLiteral("serial=10231\n"),
                      QStringLiteral("serial=10231\nprogress_updates=4\n"));
        bench.replace(QStringLiteral("firmware=4.1.9\nean=0x30008821"),
                      QStringLiteral("firmware=4.2.28\nean=0x30008821"));
        QVERIFY(Demo.WriteBenchText(bench));

        const TCliResult list = RunCli({QStringLiteral("list")});
        const QStringList lines = QString::fromLocal8Bit(list.Stdout).split('\n');
        QVERIFY(lines.value(0).endsWith(QStringLiteral("  Remark")));
        QVERIFY2(lines.value(2).endsWith(QStringLiteral("morbel      same version")),
                 qPrintable(lines.value(2)));
        // The list offers the Mini PCIe card nothing; the run looks in the pcie set for it.
        QVERIFY2(lines.value(4).endsWith(
                     QStringLiteral("unknown     may be programmed from the pcie set")),
                 qPrintable(lines.value(4)));
        QVERIFY2(lines.value(9).endsWith(QStringLiteral("unknown     no firmware listed")),
                 qPrintable(lines.value(9)));

        const TCliResult piped = RunCli({QStringLiteral("update"), QStringLiteral("10231"),
                                         QStringLiteral("30112"), QStringLiteral("--yes")});
        QCOMPARE(piped.ExitCode, 0);
        const QStringList progress =
            piped.Stderr.split('\n').filter(QRegularExpression(QStringLiteral("^\\[\\d/2\\] ")));
        QCOMPARE(
            progress,
            QStringList({QStringLiteral("[1/2] Velmora Orbel USB HS (10231)  preparing"),
                         QStringLiteral("[1/2] Velmora Orbel USB HS (10231)  written 100%"),
                         QStringLiteral("[2/2] Velmora Orbel PCIe 4xHS (30112)  preparing"),
                         QStringLiteral("[2/2] Velmora Orbel PCIe 4xHS (30112)  written 100%")}));
        // The device's own text comes between its two lines.
        QVERIFY(piped.Stderr.indexOf(QStringLiteral("Writing block 4/4")) >
                piped.Stderr.indexOf(progress[0]));
        QVERIFY(piped.Stderr.indexOf(QStringLiteral("Writing block 4/4")) <
                piped.Stderr.indexOf(progress[1]));

        QVERIFY(Demo.WriteBenchText(bench));
        const TCliResult json = RunCli({QStringLiteral("update"), QStringLiteral("10231"),
                                        QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(json.ExitCode, 0);
        QVERIFY2(!json.Stderr.contains(QStringLiteral("[1/1]")), qPrintable(json.Stderr));

        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (util-linux) is needed for a terminal");
        QVERIFY(Demo.WriteBenchText(bench));
        const TCliResult terminal =
            RunCli({QStringLiteral("-qec"), QStringLiteral("'%1' update 10231 --yes").arg(Cli),
                    QStringLiteral("/dev/null")},
                   {}, {}, script);
        QCOMPARE(terminal.ExitCode, 0);
        // Drawn on the row under the text, as the device's own counter goes up (block 1 of 4
        // is 25 %); then left as a line.
        const QString shown = QString::fromUtf8(terminal.Stdout);
        QVERIFY2(shown.contains(QStringLiteral(
                     "\x1b"
                     "7\x1b[B\r\x1b[K[1/1] Velmora Orbel USB HS (10231)  writing  25%\x1b"
                     "8")),
                 terminal.Stdout.constData());
        QVERIFY(shown.indexOf(QStringLiteral("writing  25%")) <
                shown.indexOf(QStringLiteral("writing  75%")));
        QVERIFY(
            shown.contains(QStringLiteral("[1/1] Velmora Orbel USB HS (10231)  written 100%\r\n")));
    }

    // A device name with escape sequences (a terminal title, a screen clear, the one-character
    // CSI): escaped in the list, the plan, the run's lines and on a terminal; exact in the JSON.
    void controlCharactersInANameAreShownEscaped() {
        const QString name = QStringLiteral("Velmora \x1b]0;owned\x07Orbel\x1b[2J\u009b31m USB HS");
        const QString shown =
            QStringLiteral("Velmora \\x1B]0;owned\\x07Orbel\\x1B[2J\\x9B31m USB HS");
        QString bench = Demo.BenchText();
        bench.replace(QStringLiteral("name=Velmora Orbel USB HS\n"),
                      QStringLiteral("name=%1\n").arg(name));
        QVERIFY(Demo.WriteBenchText(bench));
        const auto raw = [](const QByteArray &bytes) {
            return bytes.contains('\x1b') || bytes.contains('\x07') || bytes.contains("\xc2\x9b");
        };

        const TCliResult list = RunCli({QStringLiteral("list")});
        QCOMPARE(list.ExitCode, 0);
        QVERIFY2(QString::fromUtf8(list.Stdout).contains(shown), list.Stdout.constData());
        QVERIFY(!raw(list.Stdout));
        const TCliResult json = RunCli({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(json.Json()[QStringLiteral("devices")][0][QStringLiteral("name")].toString(),
                 name);
        const TCliResult plan = RunCli(
            {QStringLiteral("update"), QStringLiteral("10231"), QStringLiteral("--dry-run")});
        QVERIFY(QString::fromUtf8(plan.Stdout).contains(shown));
        QVERIFY(!raw(plan.Stdout));

        const TCliResult piped = RunCli({QStringLiteral("update"), QStringLiteral("10231"),
                                         QStringLiteral("--yes"), QStringLiteral("--json")});
        QCOMPARE(piped.ExitCode, 0);
        QVERIFY2(piped.Stderr.contains(shown + QStringLiteral(", serial 10231: 3.4.12 \u2192 "
                                                              "3.5.31, updated")),
                 qPrintable(piped.Stderr));
        QVERIFY(!raw(piped.Stderr.toUtf8()));
        QCOMPARE(piped.Json()[QStringLiteral("devices")][0][QStringLiteral("name")].toString(),
                 name);
        const QStringList saved = SavedReports();
        QCOMPARE(saved.size(), 1);
        QFile text(saved.first().chopped(4) + QStringLiteral("txt"));
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QByteArray report = text.readAll();
        QVERIFY(QString::fromUtf8(report).contains(shown));
        QVERIFY(!raw(report));

        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script (util-linux) is needed for a terminal");
        QVERIFY(Demo.WriteBenchText(bench));
        const TCliResult terminal =
            RunCli({QStringLiteral("-qec"), QStringLiteral("'%1' update 10231 --yes").arg(Cli),
                    QStringLiteral("/dev/null")},
                   {}, {}, script);
        QCOMPARE(terminal.ExitCode, 0);
        QVERIFY2(QString::fromUtf8(terminal.Stdout).contains(shown), terminal.Stdout.constData());
        // The status line's own cursor moves are the program's; the name in it is escaped.
        QVERIFY(!raw(WithoutStatusLine(terminal.Stdout)));
        QVERIFY2(terminal.Stdout.contains(
                     QStringLiteral("[1/1] %1 (10231)  writing").arg(shown).toUtf8()),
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
        // With --json the error document says so, and names the run that holds the lock where
        // the system tells: this test.
        const QJsonObject error = locked.Json();
        QCOMPARE(error.value(QStringLiteral("code")).toString(), QStringLiteral("locked"));
        QCOMPARE(error.value(QStringLiteral("exit_code")).toInt(), 3);
        const QJsonValue holder = error.value(QStringLiteral("lock_holder"));
        if (!holder.isNull()) {
            QCOMPARE(holder[QStringLiteral("pid")].toInteger(), QCoreApplication::applicationPid());
            QCOMPARE(holder[QStringLiteral("program")].toString(), QStringLiteral("tst_cli"));
            QVERIFY2(locked.Stderr.contains(QStringLiteral("(process %1, tst_cli)")
                                                .arg(QCoreApplication::applicationPid())),
                     qPrintable(locked.Stderr));
        } else {
            qInfo("this system does not tell who holds a lock");
        }
        // Nothing to do needs no lock: it touches nothing.
        QString current = Demo.BenchText();
        current.replace(QStringLiteral("firmware=3.4.12"), QStringLiteral("firmware=3.5.31"));
        QVERIFY(Demo.WriteBenchText(current));
        const TCliResult converged = RunCli(
            {QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--yes"),
             QStringLiteral("--exclude"), QStringLiteral("20417"), QStringLiteral("--exclude"),
             QStringLiteral("30112"), QStringLiteral("--exclude"), QStringLiteral("52001"),
             QStringLiteral("--exclude"), QStringLiteral("52310"), QStringLiteral("--exclude"),
             QStringLiteral("20933"), QStringLiteral("--exclude"), QStringLiteral("10877")});
        QCOMPARE(converged.ExitCode, 0);
        QVERIFY(Demo.WriteBenchText(Demo.BenchText().replace(QStringLiteral("firmware=3.5.31"),
                                                             QStringLiteral("firmware=3.4.12"))));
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

    // A count of devices is said in the number's own form, in either language.
    void countsOfDevicesInTheirPluralForms_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        const QStringList one{"update", "10231", "--dry-run"};
        const QStringList seven{"update", "--all", "--dry-run"};
        QTest::newRow("en, one") << "en" << one
                                 << "Dry run: 1 device would be updated; nothing was changed.";
        QTest::newRow("en, seven")
            << "en" << seven << "Dry run: 7 devices would be updated; nothing was changed.";
        QTest::newRow("de, one")
            << "de" << one << "Probelauf: 1 Gerät würde aktualisiert; es wurde nichts geändert.";
        QTest::newRow("de, seven")
            << "de" << seven
            << "Probelauf: 7 Geräte würden aktualisiert; es wurde nichts geändert.";
    }
    void countsOfDevicesInTheirPluralForms() {
        QFETCH(QString, language);
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        Language = language;
        const TCliResult result = RunCli(arguments);
        Language.clear();
        QCOMPARE(result.ExitCode, 0);
        QVERIFY2(result.Stderr.contains(said + QLatin1Char('\n')), qPrintable(result.Stderr));
    }

    // A wrong value is refused in the language of the rest of the output.
    void refusalsOfValuesInGerman_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("device timeout 0")
            << QStringList{"update", "--all", "--device-timeout", "0"}
            << "--device-timeout 0: keine Anzahl Sekunden von 1 bis 604800";
        QTest::newRow("call timeout missing") << QStringList{"list", "--call-timeout"}
                                              << "--call-timeout braucht eine Anzahl Sekunden";
        QTest::newRow("excluded serial no number")
            << QStringList{"update", "--all", "--exclude=abc"}
            << "--exclude abc: keine Seriennummer (eine Dezimalzahl, wie list sie zeigt)";
    }
    void refusalsOfValuesInGerman() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        Language = QStringLiteral("de");
        const TCliResult result = RunCli(arguments);
        Language.clear();
        QCOMPARE(result.ExitCode, 2);
        QVERIFY2(result.Stderr.contains(said + QStringLiteral("\nSiehe „")),
                 qPrintable(result.Stderr));
    }

    // The usage lines up each option's words in one column, in either language: on the option's
    // line, or on the next when the option is too long for it.
    void helpLinesUpTheOptionsWords_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "en";
        QTest::newRow("German") << "de";
    }
    void helpLinesUpTheOptionsWords() {
        QFETCH(QString, language);
        Language = language;
        const TCliResult result = RunCli({QStringLiteral("--help")});
        Language.clear();
        QCOMPARE(result.ExitCode, 0);
        const QStringList lines = QString::fromUtf8(result.Stdout).split(QLatin1Char('\n'));
        constexpr qsizetype Column = 19;
        const QRegularExpression wordsAt(QStringLiteral("^ {%1}\\S").arg(Column));
        // The option, its other name and its value ("-y, --yes", "--exclude SERIAL"), then its
        // words, if any.
        const QRegularExpression option(
            QStringLiteral("^  -[^ ,]+(, -[^ ]+)?( [[:upper:]]+)?( +(\\S.*))?$"));
        int options = 0;
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            const QRegularExpressionMatch match = option.match(lines[i]);
            if (!match.hasMatch())
                continue;
            ++options;
            if (match.captured(4).isEmpty())
                QVERIFY2(wordsAt.match(lines[i + 1]).hasMatch(),
                         qPrintable(lines[i] + QLatin1Char('\n') + lines[i + 1]));
            else
                QVERIFY2(match.capturedStart(4) == Column, qPrintable(lines[i]));
        }
        QCOMPARE(options, 21);
        // What a second run does, and a device whose new firmware did not take, said plainly.
        if (language == QLatin1String("de"))
            for (const char *plain : {"ein zweiter Lauf\n                   hat nichts mehr zu tun",
                                      "hat die neue Firmware nicht\nübernommen"})
                QVERIFY2(QString::fromUtf8(result.Stdout).contains(QString::fromUtf8(plain)),
                         plain);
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
        QVERIFY2(shown.contains(QStringLiteral("Update 1 device? It is restarted afterwards")),
                 qPrintable(shown));
        const qsizetype programmed =
            CountCalls(Demo.TraceLines(), QStringLiteral("^DoProgramOrbel\\(\"qcany\", 0\\) = 0"));
        QCOMPARE(programmed, exitCode == 0 ? 1 : 0);
        if (exitCode != 0)
            QVERIFY(shown.contains(QStringLiteral("Nothing was updated.")));
    }

    // A signal that would end the program while a device is written (Ctrl+C, Ctrl+\, a closed
    // terminal, kill, a timer, a pipe's writer): that device is finished, the next is not
    // programmed, both are restarted, the run fails and its report is saved, and the program
    // ends with 128 + the signal's number. A second signal only says what is being written.
    void aSignalStopsTheRunAfterTheDeviceBeingWritten_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("INT") << int(SIGINT) << "SIGINT";
        QTest::newRow("TERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("HUP") << int(SIGHUP) << "SIGHUP";
        QTest::newRow("QUIT") << int(SIGQUIT) << "SIGQUIT";
        QTest::newRow("USR1") << int(SIGUSR1) << "SIGUSR1";
        QTest::newRow("ALRM") << int(SIGALRM) << "SIGALRM";
        QTest::newRow("PIPE") << int(SIGPIPE) << "SIGPIPE";
    }
    void aSignalStopsTheRunAfterTheDeviceBeingWritten() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        QVERIFY(WriteBench({}, 1500)); // long enough to be inside the run when the signals come
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QProcess process;
        const QProcessEnvironment environment = Environment(state.path());
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        process.start(Cli,
                      {QStringLiteral("update"), QStringLiteral("--yes"), QStringLiteral("--json"),
                       QStringLiteral("10231"), QStringLiteral("20417")});
        QVERIFY(process.waitForStarted());
        QByteArray error;
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("Erasing flash..."), 20000);
        ::kill(pid_t(process.processId()), signal);
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("The run was asked to stop"), 10000);
        ::kill(pid_t(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(30000));
        error += process.readAllStandardError();
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 128 + signal);
        const QString text = QString::fromLocal8Bit(error);
        QVERIFY2(text.contains(QStringLiteral("The run was asked to stop (%1)").arg(name)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Velmora Orbel USB HS, serial 10231 is still being "
                                              "written (SIGTERM again)")),
                 qPrintable(text));
        QVERIFY(text.contains(
            QStringLiteral("Velmora Orbel Pro 2xHS, serial 20417 is not programmed: the run was "
                           "stopped.")));
        QVERIFY(text.trimmed().endsWith(QStringLiteral("Failure!")));
        const QStringList trace = Demo.TraceLines();
        QVERIFY(trace.contains(QStringLiteral("DoProgramOrbel(\"qcany\", 0) = 0")));
        QCOMPARE(CountCalls(trace, QStringLiteral("^DoProgram")), 1);
        QVERIFY(trace.contains(QStringLiteral("cleanup_and_reset_orbel(\"qcany\", 0) = 0")));
        QVERIFY(trace.contains(QStringLiteral("cleanup_and_reset_orbel(\"qcanyr\", 1) = 0")));
        // The JSON on stdout and the saved report say the same.
        const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QCOMPARE(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("failure"));
        const QJsonArray devices = json.value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].toObject().value(QStringLiteral("result")).toString(),
                 QStringLiteral("updated"));
        QCOMPARE(devices[1].toObject().value(QStringLiteral("result_text")).toString(),
                 QStringLiteral("not programmed: the run was stopped"));
        const QDir runs(state.filePath(QStringLiteral("velmora-firmware-update/runs")));
        QCOMPARE(runs.entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1);
    }

    // A crash, an abort or a hang inside the flash library costs the device being written, not
    // the program: that device fails with the cause named, the next is not programmed, a fresh
    // host restarts both, the run ends in "Failure!" and its report is saved.
    void aLibraryFaultCostsOneDevice_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("resultText");
        QTest::newRow("crash") << "crash"
                               << "The flash library crashed (SIGSEGV) while programming Velmora "
                                  "Orbel USB HS, serial 10231."
                               << "failed"
                               << "failed: the flash library crashed (SIGSEGV)";
        QTest::newRow("abort") << "abort"
                               << "The flash library crashed (SIGABRT) while programming Velmora "
                                  "Orbel USB HS, serial 10231."
                               << "failed"
                               << "failed: the flash library crashed (SIGABRT)";
        QTest::newRow("hang")
            << "hang"
            << "Programming Velmora Orbel USB HS, serial 10231 timed out: it sent "
               "nothing for 2 s and was given up, so the device's state is "
               "unknown."
            << "timed_out"
            << "timed out: the device's state is unknown";
    }
    void aLibraryFaultCostsOneDevice() {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        QFETCH(QString, result);
        QFETCH(QString, resultText);
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel USB HS"), QStringLiteral("program_fault"),
                                   fault));
        QElapsedTimer timer;
        timer.start();
        const TCliResult run =
            RunCli({QStringLiteral("update"), QStringLiteral("--yes"), QStringLiteral("--json"),
                    QStringLiteral("--device-timeout"), QStringLiteral("2"),
                    QStringLiteral("10231"), QStringLiteral("20417")});
        QCOMPARE(run.ExitCode, 1);
        const QStringList lines = run.Stderr.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(line), qPrintable(run.Stderr));
        QVERIFY2(lines.contains(QStringLiteral("Velmora Orbel Pro 2xHS, serial 20417 is not "
                                               "programmed because an earlier device failed.")),
                 qPrintable(run.Stderr));
        QCOMPARE(lines.last(), QStringLiteral("Failure!"));
        // The output before the fault was shown.
        QVERIFY(run.Stderr.contains(QStringLiteral("Erasing flash...")));

        const QStringList trace = Demo.TraceLines();
        QCOMPARE(CountCalls(trace, QStringLiteral("^DoProgram")), 0);
        // A fresh host, with the callbacks back, restarts both devices.
        QVERIFY(trace.contains(QStringLiteral("cleanup_and_reset_orbel(\"qcany\", 0) = 0")));
        QVERIFY(trace.contains(QStringLiteral("cleanup_and_reset_orbel(\"qcanyr\", 1) = 0")));
        QCOMPARE(CountCalls(trace, QStringLiteral("^register_printf_callback_orbel")), 2);
        QVERIFY(run.Stderr.contains(QStringLiteral("Restarting card 1")));

        const QJsonObject json = run.Json();
        QCOMPARE(json.value(QStringLiteral("outcome")).toString(), QStringLiteral("failure"));
        const QJsonArray devices = json.value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].toObject().value(QStringLiteral("result")).toString(), result);
        QCOMPARE(devices[0].toObject().value(QStringLiteral("result_text")).toString(), resultText);
        QCOMPARE(devices[1].toObject().value(QStringLiteral("result")).toString(),
                 QStringLiteral("not_programmed"));
        QCOMPARE(SavedReports().size(), 1);
        QFile saved(SavedReports().first());
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().contains(resultText.toUtf8()));
        if (fault == QLatin1String("hang"))
            QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }

    // A crash while the list identifies a device costs that row its new firmware and one line;
    // the other rows and the command are unharmed.
    void aCrashDuringTheListCostsOneRow() {
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel USB HS"), QStringLiteral("identify_fault"),
                                   QStringLiteral("crash")));
        const TCliResult list = RunCli({QStringLiteral("list"), QStringLiteral("--json")});
        QCOMPARE(list.ExitCode, 0);
        const QString line = QStringLiteral("While Velmora Orbel USB HS, serial 10231 was "
                                            "identified, the flash library crashed (SIGSEGV): the "
                                            "list offers it no new firmware.");
        QCOMPARE(list.Stderr.count(line), 1);
        const QJsonArray devices = list.Json().value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), int(std::size(DemoDevices)));
        QCOMPARE(devices[0].toObject().value(QStringLiteral("set_folder")).toString(),
                 QStringLiteral("unknown"));
        QVERIFY(devices[0].toObject().value(QStringLiteral("offered")).isNull());
        QCOMPARE(devices[1]
                     .toObject()
                     .value(QStringLiteral("offered"))
                     .toObject()
                     .value(QStringLiteral("text"))
                     .toString(),
                 QString::fromLatin1(DemoDevices[1].NewVersion));
    }

    // Ctrl+C during a hang: the device is still given its time; the second says how long is left
    // and what kill -9 would cost. The run then ends as after any hang, and the program with the
    // signal's code.
    void aSecondSignalDuringAHangSaysHowLongIsLeft() {
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel USB HS"), QStringLiteral("program_fault"),
                                   QStringLiteral("hang")));
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QProcess process;
        process.setProcessEnvironment(Environment(state.path()));
        process.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        process.start(Cli, {QStringLiteral("update"), QStringLiteral("--yes"),
                            QStringLiteral("--device-timeout"), QStringLiteral("4"),
                            QStringLiteral("10231"), QStringLiteral("20417")});
        QVERIFY(process.waitForStarted());
        QByteArray error;
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("Erasing flash..."), 20000);
        QTest::qWait(1200);
        ::kill(pid_t(process.processId()), SIGINT);
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("The run was asked to stop"), 10000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(30000));
        error += process.readAllStandardError();
        QCOMPARE(process.exitCode(), 128 + SIGINT);
        const QString text = QString::fromLocal8Bit(error);
        static const QRegularExpression told(
            QStringLiteral("Velmora Orbel USB HS, serial 10231 is still being written \\(SIGINT "
                           "again\\)\\. Cutting it short could leave it unable to start, so the "
                           "run stops once it is done\\. It has sent nothing for [0-3] s; if it "
                           "stays silent, it is given up as hung in [1-4] s\\. kill -9 ends the "
                           "program at once, but leaves the device's state unknown\\."));
        QVERIFY2(told.match(text).hasMatch(), qPrintable(text));
        QVERIFY(
            text.contains(QStringLiteral("timed out: it sent nothing for 4 s and was given up")));
        QVERIFY(text.trimmed().endsWith(QStringLiteral("Failure!")));
        QVERIFY(Demo.TraceLines().contains(
            QStringLiteral("cleanup_and_reset_orbel(\"qcanyr\", 1) = 0")));
    }

    // kill -9 in the middle of writing a device: nothing of the process is left to report, so
    // the next start of the program does, once: the report of the cut-off run, outcome
    // "interrupted", and the device that was being written named on standard error.
    void aKilledRunIsReportedAtTheNextStart() {
        QVERIFY(WriteBench({}, 1500));
        QTemporaryDir state;
        QVERIFY(state.isValid());
        const QProcessEnvironment environment = Environment(state.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        process.start(Cli, {QStringLiteral("update"), QStringLiteral("--yes"),
                            QStringLiteral("10231"), QStringLiteral("20417")});
        QVERIFY(process.waitForStarted());
        QByteArray error;
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("Programming device 1..."), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("Erasing flash..."), 20000);
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        const QDir folder(state.filePath(QStringLiteral("velmora-firmware-update")));
        QCOMPARE(folder.entryList({QStringLiteral("journal-*.json")}, QDir::Files).size(), 1);
        const QDir runs(folder.filePath(QStringLiteral("runs")));

        // A dry run writes nothing: the journal waits for a start that may save the report.
        QProcess dryRun;
        dryRun.setProcessEnvironment(environment);
        dryRun.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        dryRun.start(
            Cli, {QStringLiteral("update"), QStringLiteral("--all"), QStringLiteral("--dry-run")});
        QVERIFY(dryRun.waitForFinished(30000));
        QCOMPARE(dryRun.exitCode(), 0);
        QVERIFY(!dryRun.readAllStandardError().contains("was being written"));
        QCOMPARE(folder.entryList({QStringLiteral("journal-*.json")}, QDir::Files).size(), 1);
        QVERIFY(runs.entryList(QDir::Files).isEmpty());

        for (int start = 0; start < 2; ++start) {
            QProcess next;
            next.setProcessEnvironment(environment);
            next.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
            next.start(Cli, {QStringLiteral("list")});
            QVERIFY(next.waitForFinished(30000));
            QCOMPARE(next.exitCode(), 0);
            const QString told = QString::fromLocal8Bit(next.readAllStandardError());
            const QString named = QStringLiteral("Velmora Orbel Pro 2xHS, serial 20417 was being "
                                                 "written: it may need programming again.");
            QCOMPARE(told.contains(named), start == 0);
        }
        QVERIFY(folder.entryList({QStringLiteral("journal-*.json")}, QDir::Files).isEmpty());
        const QStringList reports = runs.entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QFile file(runs.filePath(reports.first()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(report.value(QStringLiteral("outcome")).toString(), QStringLiteral("interrupted"));
        const QJsonArray devices = report.value(QStringLiteral("devices")).toArray();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[1].toObject().value(QStringLiteral("result")).toString(),
                 QStringLiteral("interrupted"));
    }

    // A run killed while it writes its second of three devices is finished with one command:
    // update --resume shows its plan with --dry-run, programs exactly the device that was being
    // written and the one not reached, from the package the run used, and names the run it
    // resumes; a second time there is nothing to resume (exit 2), as before any run.
    void aKilledRunIsResumedWithOneCommand() {
        QTemporaryDir state;
        QVERIFY(state.isValid());
        State = state.path();
        const auto done = qScopeGuard([this] { State.clear(); });
        const TCliResult none = RunCli({"update", "--resume", "--json"});
        QCOMPARE(none.ExitCode, 2);
        QCOMPARE(none.Json().value("code").toString(), QStringLiteral("nothing_to_resume"));

        QVERIFY(WriteBench({}, 1500));
        QProcess process;
        process.setProcessEnvironment(Environment(State));
        process.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        process.start(Cli, {"update", "--yes", "10231", "20417", "30112"});
        QVERIFY(process.waitForStarted());
        QByteArray error;
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("Programming device 1..."), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            (error += process.readAllStandardError()).contains("Erasing flash..."), 20000);
        ::kill(pid_t(process.processId()), SIGKILL);
        QVERIFY(process.waitForFinished(10000));
        QVERIFY(WriteBench());
        Demo.ClearTrace();

        const TCliResult plan = RunCli({"update", "--resume", "--dry-run", "--json"});
        QCOMPARE(plan.ExitCode, 0);
        QStringList planned;
        for (const QJsonValue &device : plan.Json().value("devices").toArray())
            planned << device["serial"].toString() + " " + device["action"].toString();
        QCOMPARE(planned, (QStringList{"20417 update", "30112 update"}));
        QVERIFY2(plan.Stderr.contains("serial 20417 was being written") &&
                     plan.Stderr.contains("serial 30112 was not reached"),
                 qPrintable(plan.Stderr));
        QCOMPARE(CountCalls(Demo.TraceLines(), ProgrammingCalls), 0);

        // From any folder: the run's own package is used.
        const TCliResult resumed = RunCli({"update", "--resume", "--yes", "--json"}, State);
        QVERIFY2(resumed.ExitCode == 0, qPrintable(resumed.Stderr));
        QStringList programmed = Demo.TraceLines().filter(QRegularExpression("^DoProgram"));
        QCOMPARE(programmed, (QStringList{"DoProgramOrbel(\"qcanyr\", 1) = 0",
                                          "DoProgramOrbel(\"qcanf\", 2) = 0"}));
        const QDir runs(State + "/velmora-firmware-update/runs");
        const QStringList reports = runs.entryList({"*.json"}, QDir::Files, QDir::Name);
        QCOMPARE(reports.size(), 2);
        QFile file(runs.filePath(reports[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject interrupted = QJsonDocument::fromJson(file.readAll()).object();
        QStringList results;
        for (const QJsonValue &device : interrupted.value("devices").toArray())
            results << device["serial"].toString() + " " + device["result"].toString();
        QCOMPARE(results, (QStringList{"10231 cut_off", "20417 interrupted", "30112 not_reached"}));
        const QJsonObject report = resumed.Json();
        QCOMPARE(report.value("resumes")["file"].toString(), reports[0]);
        QCOMPARE(report.value("resumes")["started"].toString(),
                 interrupted.value("started").toString());
        QCOMPARE(report.value("outcome").toString(), QStringLiteral("success"));

        Demo.ClearTrace();
        const TCliResult again = RunCli({"update", "--resume", "--yes"});
        QCOMPARE(again.ExitCode, 2);
        QVERIFY2(again.Stderr.contains("nothing to resume"), qPrintable(again.Stderr));
        QCOMPARE(CountCalls(Demo.TraceLines(), ProgrammingCalls), 0);
    }

    // Makes the history's folder of reports: real runs on the demo bench (an update of every
    // device, which fails; one that succeeds; one killed while it writes a device, saved by the
    // next start) and, named as older runs, files that are no report to read.
    bool MakeHistory() {
        if (HistoryState)
            return true;
        const auto Failed = [](int line) {
            qWarning("the history's reports were not made (tst_cli.cpp:%d)", line);
            return false;
        };
        auto state = std::make_unique<QTemporaryDir>();
        State = state->path();
        const auto done = qScopeGuard([this] { State.clear(); });
        for (const auto &[arguments, exitCode] :
             {std::pair{QStringList{"update", "--yes", "--all"}, 1},
              std::pair{QStringList{"update", "--yes", "10231"}, 0}})
            if (const TCliResult run = RunCli(arguments); run.ExitCode != exitCode) {
                qWarning("%s", qPrintable(run.Stderr));
                return Failed(__LINE__);
            }
        if (!WriteBench({}, 1500))
            return Failed(__LINE__);
        QProcess process;
        process.setProcessEnvironment(Environment(State));
        process.setWorkingDirectory(QStringLiteral(VELMORA_DEMO_PACKAGE));
        process.start(Cli, {"update", "--yes", "10231", "20417"});
        process.setReadChannel(QProcess::StandardError);
        QByteArray error;
        // Each after the one before.
        qsizetype from = 0;
        const auto told = [&](const char *what) {
            QElapsedTimer clock;
            clock.start();
            qsizetype at = -1;
            while ((at = (error += process.readAllStandardError()).indexOf(what, from)) < 0)
                if (clock.elapsed() > 20000 || !process.waitForReadyRead(20000))
                    return Failed(__LINE__);
            from = at;
            return true;
        };
        if (!process.waitForStarted() || !told("Programming device 1...") ||
            !told("Erasing flash..."))
            return Failed(__LINE__);
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(10000);
        // The first history saves the cut-off run's report, and says so once.
        if (const TCliResult first = RunCli({"history"});
            !first.Stderr.contains("serial 20417 was being written")) {
            qWarning("%s\n%s", error.constData(), qPrintable(first.Stderr));
            return Failed(__LINE__);
        }
        const QDir runs(State + QStringLiteral("/velmora-firmware-update/runs"));
        const QStringList reports = runs.entryList({"*.json"}, QDir::Files, QDir::Name);
        if (reports.size() != 3) {
            qWarning("%s", qPrintable(reports.join(' ')));
            return Failed(__LINE__);
        }
        const QString report = runs.filePath(reports[1]);
        const QString owned = runs.filePath("2000-01-02_00-00-00.json");
        HistoryFifo = std::make_unique<TPlantedFifo>(
            runs.filePath("2000-01-05_00-00-00.json").toStdString(), false);
        QFile huge(runs.filePath("2000-01-03_00-00-00.json"));
        if (!WriteText(runs.filePath("2000-01-06_00-00-00.json"), "{\"broken") ||
            !WriteText(runs.filePath("2000-01-01_00-00-00.json"),
                       R"({"format": {"name": "velmora-device-list", "version": 1}})") ||
            !QFile::link(report, runs.filePath("2000-01-04_00-00-00.json")) ||
            !huge.open(QIODevice::WriteOnly) || !huge.resize(qint64(65) << 20))
            return Failed(__LINE__);
        // Only root can give a file to another user.
        if (::geteuid() == 0 && (!QFile::copy(report, owned) ||
                                 ::chown(QFile::encodeName(owned).constData(), 65534, 65534) != 0))
            return Failed(__LINE__);
        HistoryState = std::move(state);
        return true;
    }

    // The runs a history shows, each as its outcome and its devices' serial numbers, or as its
    // file and why it cannot be read.
    static QStringList HistoryKeys(const QJsonObject &history) {
        QStringList keys;
        for (const QJsonValue &value : history.value("runs").toArray()) {
            const QJsonObject run = value.toObject();
            if (!run.value("readable").toBool()) {
                keys << run.value("file").toString() + ": " +
                            run.value("unreadable_reason").toString();
                continue;
            }
            QString key = run.value("outcome").toString();
            for (const QJsonValue &device : run.value("devices").toArray())
                key += " " + device.toObject().value("serial").toString();
            keys << key;
        }
        return keys;
    }

    // The same history in text: a line per run, and under a run a line per device.
    static QStringList HistoryLines(const QJsonObject &history) {
        QStringList lines;
        for (const QJsonValue &value : history.value("runs").toArray()) {
            const QJsonObject run = value.toObject();
            if (!run.value("readable").toBool()) {
                lines << run.value("file").toString() +
                             ": cannot be read: " + run.value("unreadable_reason").toString();
                continue;
            }
            lines << QDateTime::fromString(run.value("started").toString(), Qt::ISODate)
                             .toString("yyyy-MM-dd HH:mm:ss") +
                         "  " + run.value("outcome").toString() + "  package " +
                         run.value("package").toString();
            for (const QJsonValue &entry : run.value("devices").toArray()) {
                const QJsonObject device = entry.toObject();
                const QJsonValue after = device.value("after");
                lines << QStringLiteral("  %1, serial %2: %3 → %4, %5")
                             .arg(device.value("name").toString(),
                                  device.value("serial").toString(),
                                  device.value("firmware")["text"].toString(),
                                  after.isNull() ? QStringLiteral("?") : after["text"].toString(),
                                  device.value("result_text").toString());
            }
        }
        return lines;
    }

    void powerCycleClosesAfterANewBoot_data() {
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("key");
        QTest::newRow("updated") << false << false << "updated after the power cycle"
                                 << "updated";
        QTest::newRow("still old")
            << true << false << "still at 2.6.250 after the power cycle (2.7.10B offered)"
            << "still_old";
        QTest::newRow("not found") << false << true << "not found after the power cycle"
                                   << "not_found";
    }
    // A PCIe card programmed: in the same boot the next start says once that the shutdown is
    // still needed; after a new boot it reads the card, says its verdict on stderr and completes
    // the run's report, which the history then shows; a later start says nothing more.
    void powerCycleClosesAfterANewBoot() {
        QFETCH(bool, rewritten);
        QFETCH(bool, unplugged);
        QFETCH(QString, verdict);
        QFETCH(QString, key);
        QTemporaryDir state;
        State = state.path();
        BootFile = state.filePath(QStringLiteral("boot_id"));
        const auto done = qScopeGuard([this] {
            State.clear();
            BootFile.clear();
        });
        QVERIFY(WriteText(BootFile, QStringLiteral("boot-1\n")));
        QVERIFY(WriteBench());
        const TCliResult run = RunCli({"update", "--yes", "30112"});
        QCOMPARE(run.ExitCode, 0);
        const QString still = QStringLiteral("A complete shutdown of the computer is still needed");
        QVERIFY(!run.Stderr.contains(still));
        const TCliResult first = RunCli({"list"});
        QCOMPARE(first.ExitCode, 0);
        QCOMPARE(first.Stderr.count(still), 1);
        QVERIFY2(first.Stderr.contains(
                     "velmora-firmware-cli: Velmora Orbel PCIe 4xHS, serial 30112 (2.7.10B)\n"),
                 qPrintable(first.Stderr));
        QVERIFY(!RunCli({"list"}).Stderr.contains(QStringLiteral("power cycle")));

        if (rewritten || unplugged)
            QVERIFY(WriteBench(unplugged ? std::set<int>{30112} : std::set<int>{}));
        QVERIFY(WriteText(BootFile, QStringLiteral("boot-2\n")));
        const TCliResult closed = RunCli({"list", "--json"});
        QCOMPARE(closed.ExitCode, 0);
        QVERIFY2(
            closed.Stderr.contains(
                "velmora-firmware-cli: Velmora Orbel PCIe 4xHS, serial 30112: " + verdict + "\n"),
            qPrintable(closed.Stderr));
        const QDir runs(State + QStringLiteral("/velmora-firmware-update/runs"));
        const QStringList reports = runs.entryList({"*.json"}, QDir::Files);
        QCOMPARE(reports.size(), 1);
        QVERIFY(closed.Stderr.contains("Its report is completed: " + runs.filePath(reports[0])));
        QFile file(runs.filePath(reports[0]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(report["format"]["version"].toInt(), 3);
        QCOMPARE(report["power_cycle"]["boot_id"].toString(), QStringLiteral("boot-1"));
        QCOMPARE(report["power_cycle"]["checked_boot_id"].toString(), QStringLiteral("boot-2"));
        const QJsonObject card = report["devices"][0].toObject();
        QCOMPARE(card["serial"].toString(), QStringLiteral("30112"));
        QCOMPARE(card["result"].toString(), QStringLiteral("updated"));
        QCOMPARE(card["after_power_cycle"]["result"].toString(), key);
        QCOMPARE(card["after_power_cycle"]["result_text"].toString(), verdict);

        const TCliResult history = RunCli({"history", "--serial", "30112"});
        QVERIFY2(history.Stdout.contains("2.6.250 → 2.7.267, updated; " + verdict.toUtf8()),
                 history.Stdout.constData());
        const TCliResult json = RunCli({"history", "--json"});
        QCOMPARE(json.Json()["runs"][0]["devices"][0]["after_power_cycle"]["result"].toString(),
                 key);
        QVERIFY(!RunCli({"list"}).Stderr.contains(QStringLiteral("power cycle")));
    }

    void historyListsEveryRunNewestFirst_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("runs");
        const QStringList broken = {
            "2000-01-06_00-00-00.json: it is no JSON (unterminated string at byte 9)",
            "2000-01-05_00-00-00.json: it is not a regular file",
            "2000-01-04_00-00-00.json: it is a symbolic link",
            "2000-01-03_00-00-00.json: it is larger than a report can be (64 MiB)",
            ::geteuid() == 0 ? "2000-01-02_00-00-00.json: it belongs to another user (uid 65534)"
                             : "",
            "2000-01-01_00-00-00.json: it is not a run report of this program"};
        const QStringList unreadable = QStringList(broken).filter(QRegularExpression("."));
        const QString all = "failure 10231 20417 30112 30588 41009 52001 52310 20933 60042 10877";
        QTest::newRow("every run")
            << QStringList{}
            << QStringList{"interrupted 10231 20417", "success 10231", all} + unreadable;
        QTest::newRow("a device's runs")
            << QStringList{"--serial", "20417"}
            << QStringList{"interrupted 20417", "failure 20417"} + unreadable;
        QTest::newRow("the newest runs") << QStringList{"--limit", "2"}
                                         << QStringList{"interrupted 10231 20417", "success 10231"};
        QTest::newRow("a device's newest runs")
            << QStringList{"--serial=10231", "--limit=3"}
            << QStringList{"interrupted 10231", "success 10231", "failure 10231"};
        QTest::newRow("a device of no run") << QStringList{"--serial", "99999"} << unreadable;
    }
    // Both in JSON and in text, and the text line by line as the JSON says: start, outcome,
    // package, and each device's name, serial, before → after and result.
    void historyListsEveryRunNewestFirst() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, runs);
        QVERIFY(MakeHistory());
        Demo.ClearTrace();
        State = HistoryState->path();
        const auto done = qScopeGuard([this] { State.clear(); });
        const TCliResult json = RunCli(QStringList{"history", "--json"} + options);
        QCOMPARE(json.ExitCode, 0);
        const QJsonObject history = json.Json();
        QCOMPARE(HistoryKeys(history), runs);
        const TCliResult text = RunCli(QStringList{"history"} + options);
        QCOMPARE(text.ExitCode, 0);
        QCOMPARE(QString::fromUtf8(text.Stdout).split('\n', Qt::SkipEmptyParts),
                 HistoryLines(history));
        // The run that was cut off names the device being written as such.
        if (runs.contains("interrupted 10231 20417"))
            QVERIFY(text.Stdout.contains(
                "serial 20417: 4.1.9 → ?, interrupted while programming: may need programming "
                "again"));
        QCOMPARE(CountCalls(Demo.TraceLines(), ProgrammingCalls), 0);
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
