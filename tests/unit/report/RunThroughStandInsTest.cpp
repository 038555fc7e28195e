// The run report of real runs: the programming run over the stand-in libraries (the flash
// libraries in their host, as the programs have them) and the demo package, with a bench holding
// a device for every road a device can take, and a view without widgets (TBenchView) that reads
// its rows as the window does.
#include "DemoBench.h"
#include "DeviceLibraryStart.h"
#include "HostedFlashLibraries.h"
#include "ProgressLog.h"
#include "QStringPrinter.h"
#include "RunJournal.h"
#include "RunSummary.h"
#include "TBenchView.h"
#include "TFlashHost.h"
#include "TProgrammingRun.h"
#include "TRunReporter.h"
#include "TTone.h"
#include "Verification.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

class TSilentTone : public TTone {
public:
    void Beep(int, int) override {}
};

// The tones of a run, in order.
class TToneList : public TTone {
public:
    std::vector<std::pair<int, int>> Beeps;
    void Beep(int frequencyHz, int durationMs) override {
        Beeps.emplace_back(frequencyHz, durationMs);
    }
};

class TLinesLog : public TProgressLog {
public:
    QStringList Lines;
    bool IsEmpty() const override { return Lines.isEmpty(); }
    QString LastLine() const override { return Lines.last(); }
    void ReplaceLastLine(const QString &line) override { Lines.last() = line; }
    void AppendLine(const QString &line) override { Lines.append(line); }
};

struct TBenchDevice {
    const char *Name;
    const char *Driver;
    int Card;
    int Serial;
    const char *Firmware;
    const char *Ean;
    int HwRevision;
    const char *Extra; // further keys, one per line
};

std::string Section(const TBenchDevice &d) {
    return "[" + std::string(d.Name) + " " + std::to_string(d.Card) + "]\nname=" + d.Name +
           "\ndriver=" + d.Driver + "\nhardware_type=48\ncard=" + std::to_string(d.Card) +
           "\nserial=" + std::to_string(d.Serial) + "\nfirmware=" + d.Firmware + "\nean=" + d.Ean +
           "\nhw_revision=" + std::to_string(d.HwRevision) + "\nprogram_ms=0\n" + d.Extra + "\n";
}

// One device for every road, in attach order; the demo package's sets decide what each is
// offered. The failing device fails the run, so the two after it are never programmed.
const std::vector<TBenchDevice> Roads = {
    {"Velmora Orbel USB HS", "qcany", 0, 10231, "3.4.12", "0x30004417:0x73", 1, ""},
    {"Velmora Orbel USB HS rev B", "qcany", 1, 10877, "3.5.20", "0x30004417:0x74", 1,
     "keeps_firmware=1"},
    {"Velmora Orbel PCIe 4xHS", "qcanf", 2, 30112, "2.6.250", "0x30009012:0x73", 2,
     "keeps_firmware=1"},
    {"Velmora Leaf Dune 2xHS", "qcanl", 3, 52001, "5.1.40", "0x30006420:0x73", 2, ""},
    // Twins: the same name and serial, told apart by their cards.
    {"Velmora Orbel Twin", "qcany", 8, 777, "3.4.0", "0x30004417:0x73", 1, "keeps_firmware=1"},
    {"Velmora Orbel Twin", "qcany", 9, 777, "3.4.0", "0x30004417:0x73", 1, ""},
    {"Velmora Leaf Light HS", "qcanl", 10, 41009, "2.3.7", "0x30007125:0x73", 1, "fail_items=9"},
    {"Velmora Leaf Light Broken", "qcanl", 5, 41010, "2.3.7", "0x30007125:0x73", 1,
     "program_status=-42"},
    {"Velmora Orbel USB HS", "qcany", 6, 10232, "3.4.12", "0x30004417:0x73", 1, ""},
    {"Velmora Leaf SemiPro HS", "qcanl", 7, 60042, "1.9.3", "0x30007777:0x73", 1, ""},
};

// The dune device is unplugged before the closing refresh: it does not come back.
constexpr size_t Unplugged = 3;

struct TExpectedRoad {
    int Card;
    TDeviceResult Result;
    const char *SetFolder;
    const char *After; // "" when not found
    const char *Line;
};

const std::vector<TExpectedRoad> Expected = {
    {0, TDeviceResult::Updated, "currentdir", "3.5.31",
     "Velmora Orbel USB HS, serial 10231: 3.4.12 \u2192 3.5.31, updated"},
    {1, TDeviceResult::DidNotTake, "currentdir", "3.5.20",
     "Velmora Orbel USB HS rev B, serial 10877: 3.5.20 \u2192 3.5.20, did not take (3.6.2 "
     "offered)"},
    {2, TDeviceResult::AfterPowerCycle, "pcie", "2.6.250",
     "Velmora Orbel PCIe 4xHS, serial 30112: 2.6.250 \u2192 2.6.250, takes effect after a power "
     "cycle"},
    {3, TDeviceResult::NotFound, "dune", "",
     "Velmora Leaf Dune 2xHS, serial 52001: 5.1.40 \u2192 ?, not found after the restart"},
    {8, TDeviceResult::DidNotTake, "currentdir", "3.4.0",
     "Velmora Orbel Twin, serial 777: 3.4.0 \u2192 3.4.0, did not take (3.5.1F offered)"},
    {9, TDeviceResult::Updated, "currentdir", "3.5.31",
     "Velmora Orbel Twin, serial 777: 3.4.0 \u2192 3.5.31, updated"},
    {10, TDeviceResult::VersionUnreadable, "currentdir", "0.0.0",
     "Velmora Leaf Light HS, serial 41009: 0.0.0 \u2192 0.0.0, programmed, but its firmware "
     "version cannot be read"},
    {5, TDeviceResult::Failed, "currentdir", "2.3.7",
     "Velmora Leaf Light Broken, serial 41010: 2.3.7 \u2192 2.3.7, failed (status -42): "
     "Programming card 5 failed with status -42"},
    {6, TDeviceResult::NotProgrammed, "currentdir", "3.4.12",
     "Velmora Orbel USB HS, serial 10232: 3.4.12 \u2192 3.4.12, not programmed because an "
     "earlier device failed"},
    {7, TDeviceResult::NoFirmware, "", "1.9.3",
     "Velmora Leaf SemiPro HS, serial 60042: 1.9.3 \u2192 1.9.3, no firmware in this package"},
};

class RunReportThroughStandIns : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Demo.Enter());
        ASSERT_EQ(StartDeviceLibraries(Host).English(), "");
        Settings.Folder = Demo.Work.filePath(QStringLiteral("state/velmora-firmware-update/runs"));
    }

    void WriteBench(const std::vector<TBenchDevice> &devices) {
        std::string text;
        for (const TBenchDevice &device : devices)
            text += Section(device);
        QFile file(Demo.Bench);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(text));
    }

    // Unplugs a device: its section leaves the bench, the others keep what programming wrote.
    void Unplug(const TBenchDevice &device) {
        QFile file(Demo.Bench);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        std::string text = file.readAll().toStdString();
        const std::string header =
            "[" + std::string(device.Name) + " " + std::to_string(device.Card) + "]";
        const size_t start = text.find(header);
        ASSERT_NE(start, std::string::npos);
        const size_t end = text.find('[', start + 1);
        text.erase(start, end == std::string::npos ? std::string::npos : end - start);
        ASSERT_TRUE(file.resize(0));
        file.write(QByteArray::fromStdString(text));
    }

    // Sets a device's firmware as the closing refresh will read it.
    void Rewrite(const TBenchDevice &device, const char *firmware) {
        QFile file(Demo.Bench);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        std::string text = file.readAll().toStdString();
        const size_t start =
            text.find("[" + std::string(device.Name) + " " + std::to_string(device.Card) + "]");
        ASSERT_NE(start, std::string::npos);
        const size_t line = text.find("firmware=", start);
        ASSERT_NE(line, std::string::npos);
        text.replace(line, text.find('\n', line) - line, std::string("firmware=") + firmware);
        ASSERT_TRUE(file.resize(0));
        file.write(QByteArray::fromStdString(text));
    }

    // Every device of the bench checked and programmed through the stand-ins, as a front-end
    // runs them; its view and reporter stay for what the test reads after the run.
    struct TEveryDeviceRun {
        explicit TEveryDeviceRun(RunReportThroughStandIns &test)
            : View(test.Can, test.Tamo, test.Orbel), Reporter(View, test.Log, test.Settings) {
            View.RefreshDeviceList();
            View.CheckAll();
            TProgrammingRun run(View, Reporter, test.Tamo, test.Orbel, test.Tone, nullptr,
                                &Reporter);
            run.Run();
        }
        TBenchView View;
        TRunReporter Reporter;
    };

    TDemoBench Demo;
    TFlashHost Host;
    TImportedCanLibrary Can;
    THostedTamoFlashLibrary Tamo{Host};
    THostedOrbelFlashLibrary Orbel{Host};
    TSilentTone Tone;
    TLinesLog Log;
    TReportSettings Settings;
    class TStandInBoot : public TBootId {
    public:
        TBootIdReading Read() const override { return {QStringLiteral("stand-in boot"), {}}; }
    } Boot;
};

QJsonObject ReadJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST_F(RunReportThroughStandIns, EveryRoadEndsInItsResultSummaryLineAndReport) {
    WriteBench(Roads);
    TBenchView view(Can, Tamo, Orbel);
    view.RefreshDeviceList();
    ASSERT_EQ(view.RowCount(), int(Roads.size()));
    view.CheckAll();
    view.BeforeRefresh = [&] { Unplug(Roads[Unplugged]); };

    TRunReporter reporter(view, Log, Settings);
    TProgrammingRun run(view, reporter, Tamo, Orbel, Tone, nullptr, &reporter);
    run.Run();

    EXPECT_EQ(view.StatusText, QStringLiteral("Failure!"));
    const TRunRecord &record = reporter.LastRun();
    EXPECT_TRUE(record.OutcomeShown);
    EXPECT_FALSE(record.Success);
    EXPECT_TRUE(record.NeedsPowerCycle);
    EXPECT_TRUE(record.ListRead);
    ASSERT_EQ(record.Devices.size(), Expected.size());
    for (size_t i = 0; i < Expected.size(); ++i) {
        const TDeviceRecord &device = record.Devices[i];
        const TExpectedRoad &expected = Expected[i];
        SCOPED_TRACE(expected.Line);
        EXPECT_EQ(device.Card, expected.Card);
        EXPECT_EQ(device.Result, expected.Result);
        EXPECT_EQ(device.SetFolder, QString::fromLatin1(expected.SetFolder));
        EXPECT_EQ(device.Found, *expected.After != '\0');
        EXPECT_EQ(device.After, QString::fromLatin1(expected.After));
        EXPECT_TRUE(device.Restarted);
        EXPECT_EQ(SummaryLine(device), QString::fromUtf8(expected.Line));
        // Each device's time: from when the run took it to when its step ended.
        EXPECT_TRUE(device.Started.isValid());
        EXPECT_TRUE(device.Ended.isValid());
        EXPECT_GE(device.Started.msecsTo(device.Ended), 0);
    }
    // Where it ran: this host, this program, the demo package's files.
    EXPECT_EQ(record.Host, QSysInfo::machineHostName());
    EXPECT_FALSE(record.ProgramVersion.isEmpty());
    ASSERT_TRUE(record.PackageSize.has_value());
    EXPECT_GT(record.PackageSize->Files, 0);

    // The log ends with the summary and the line naming the report.
    const TReportFiles &files = reporter.LastReport();
    ASSERT_FALSE(files.Json.isEmpty());
    ASSERT_GE(Log.Lines.size(), qsizetype(Expected.size() + 2));
    const QStringList tail = Log.Lines.mid(Log.Lines.size() - qsizetype(Expected.size()) - 2);
    EXPECT_EQ(tail.first(), QStringLiteral("Summary:"));
    for (size_t i = 0; i < Expected.size(); ++i)
        EXPECT_EQ(tail[qsizetype(i) + 1], QString::fromUtf8(Expected[i].Line));
    EXPECT_EQ(tail.last(), QStringLiteral("Run report saved: %1 (and %2)")
                               .arg(files.Text, QFileInfo(files.Json).fileName()));
    EXPECT_TRUE(files.Text.startsWith(Settings.Folder + QLatin1Char('/')));

    // The report holds what the log showed, every line of it, and each device's fields.
    const QJsonObject report = ReadJson(files.Json);
    QStringList reportLog;
    for (const QJsonValue &line : report[QStringLiteral("log")].toArray())
        reportLog.append(line.toString());
    EXPECT_EQ(reportLog, Log.Lines);
    EXPECT_TRUE(Log.Lines.contains(QStringLiteral("Erasing flash... done")));
    EXPECT_EQ(report[QStringLiteral("outcome")].toString(), QStringLiteral("failure"));
    EXPECT_EQ(report[QStringLiteral("package")].toString(), QStringLiteral(VELMORA_DEMO_PACKAGE));
    const QJsonArray devices = report[QStringLiteral("devices")].toArray();
    ASSERT_EQ(devices.size(), qsizetype(Expected.size()));
    const QJsonObject stuck = devices[1].toObject();
    EXPECT_EQ(stuck[QStringLiteral("name")].toString(),
              QStringLiteral("Velmora Orbel USB HS rev B"));
    EXPECT_EQ(stuck[QStringLiteral("serial")].toString(), QStringLiteral("10877"));
    EXPECT_EQ(stuck[QStringLiteral("card")].toInt(), 1);
    EXPECT_EQ(stuck[QStringLiteral("driver")].toString(), QStringLiteral("qcany"));
    EXPECT_EQ(stuck[QStringLiteral("selected_set_folder")].toString(),
              QStringLiteral("currentdir"));
    EXPECT_EQ(stuck[QStringLiteral("firmware")][QStringLiteral("text")].toString(),
              QStringLiteral("3.5.20"));
    EXPECT_EQ(stuck[QStringLiteral("offered")][QStringLiteral("text")].toString(),
              QStringLiteral("3.6.2"));
    EXPECT_EQ(stuck[QStringLiteral("after")][QStringLiteral("text")].toString(),
              QStringLiteral("3.5.20"));
    EXPECT_FALSE(stuck[QStringLiteral("version_changed")].toBool(true));
    EXPECT_TRUE(devices[0].toObject()[QStringLiteral("version_changed")].toBool());
    EXPECT_EQ(stuck[QStringLiteral("library_status")].toInt(-1), 0);
    EXPECT_EQ(stuck[QStringLiteral("result")].toString(), QStringLiteral("did_not_take"));
    EXPECT_EQ(devices[7].toObject()[QStringLiteral("library_status")].toInt(), -42);
    EXPECT_TRUE(devices[8].toObject()[QStringLiteral("library_status")].isNull());
    EXPECT_TRUE(QFile::exists(files.Text));
}

// Devices a front-end leaves out on purpose: listed among the run's in row order with their
// reason, verified by the same refresh, never touched; a skip fails nothing.
TEST_F(RunReportThroughStandIns, SkippedDevicesAreReportedInRowOrderAndFailNothing) {
    WriteBench({Roads[9], Roads[0], Roads[8]});
    TBenchView view(Can, Tamo, Orbel);
    view.RefreshDeviceList();
    ASSERT_EQ(view.RowCount(), 3);
    view.Check(QStringLiteral("Velmora Orbel USB HS"), 0);
    TRunReporter reporter(view, Log, Settings);
    const auto skipped = [&](int row, TSkipReason reason) {
        TDeviceRecord device;
        device.Row = row;
        device.Name = view.RowCaption(row);
        device.Serial = view.RowSerialText(row);
        device.Card = view.RowCardText(row).toInt();
        device.Channel = view.RowChannel(row);
        device.Driver = view.RowDriver(row);
        device.Before = view.RowFirmwareVersion(row);
        device.Offered = view.RowNewFirmwareVersion(row);
        device.Skip = reason;
        return device;
    };
    reporter.SetSkipped({skipped(2, TSkipReason::Excluded), skipped(0, TSkipReason::NoFirmware)});
    TProgrammingRun run(view, reporter, Tamo, Orbel, Tone, nullptr, &reporter);
    run.Run();

    EXPECT_EQ(view.StatusText, QStringLiteral("Success!"));
    const TRunRecord &record = reporter.LastRun();
    ASSERT_EQ(record.Devices.size(), 3u);
    EXPECT_EQ(record.Devices[0].Result, TDeviceResult::Skipped);
    EXPECT_EQ(record.Devices[0].Serial, QStringLiteral("60042"));
    EXPECT_EQ(record.Devices[1].Result, TDeviceResult::Updated);
    EXPECT_EQ(record.Devices[2].Result, TDeviceResult::Skipped);
    EXPECT_FALSE(record.Devices[2].Restarted);
    EXPECT_FALSE(record.Devices[2].Programmed);
    EXPECT_EQ(record.Devices[2].After, QStringLiteral("3.4.12")); // verified, untouched
    const QStringList tail = Log.Lines.mid(Log.Lines.size() - 5);
    EXPECT_EQ(tail[1], QStringLiteral("Velmora Leaf SemiPro HS, serial 60042: 1.9.3 \u2192 "
                                      "1.9.3, skipped: no firmware in this package"));
    EXPECT_EQ(tail[3], QStringLiteral("Velmora Orbel USB HS, serial 10232: 3.4.12 \u2192 3.4.12, "
                                      "skipped: excluded"));
    const QJsonArray devices =
        ReadJson(reporter.LastReport().Json)[QStringLiteral("devices")].toArray();
    ASSERT_EQ(devices.size(), 3);
    EXPECT_EQ(devices[2].toObject()[QStringLiteral("skip_reason")].toString(),
              QStringLiteral("excluded"));

    // Taken by that run only: the next run reports its own devices.
    Log.Lines.clear();
    view.RefreshDeviceList();
    view.Check(QStringLiteral("Velmora Orbel USB HS"), 6);
    run.Run();
    ASSERT_EQ(reporter.LastRun().Devices.size(), 1u);
    EXPECT_EQ(reporter.LastRun().Devices[0].Result, TDeviceResult::Updated);
}

TEST_F(RunReportThroughStandIns, AReportThatCannotBeSavedIsOneLogLineAndTheRunStillSucceeds) {
    WriteBench({Roads[0]});
    // A plain file where the state folder would be made.
    QFile blocker(Demo.Work.filePath(QStringLiteral("state")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TEveryDeviceRun done(*this);

    EXPECT_EQ(done.View.StatusText, QStringLiteral("Success!"));
    EXPECT_TRUE(done.Reporter.LastReport().Json.isEmpty());
    ASSERT_GE(Log.Lines.size(), 3);
    EXPECT_EQ(Log.Lines[Log.Lines.size() - 2],
              QStringLiteral("Velmora Orbel USB HS, serial 10231: 3.4.12 \u2192 3.5.31, updated"));
    EXPECT_EQ(
        Log.Lines.last(),
        QStringLiteral("The run report could not be saved: the folder %1 cannot be made (Not a "
                       "directory)")
            .arg(Settings.Folder));
    // The journal's line names its folder and the folder's own reason.
    EXPECT_EQ(Log.Lines.first(),
              QStringLiteral("The run's journal cannot be written (the folder %1 cannot be made "
                             "(Not a directory)): should the program end during the run, its "
                             "next start cannot say so.")
                  .arg(QFileInfo(Settings.Folder).path()));
}

// A line feed in the state folder's name stays inside the log line that names the report.
TEST_F(RunReportThroughStandIns, AFolderNameMakesNoLogLineOfItsOwn) {
    WriteBench({Roads[0]});
    Settings.Folder = Demo.Work.filePath(QStringLiteral("state\nvelmora-firmware-cli: forged"));
    TEveryDeviceRun done(*this);

    ASSERT_FALSE(done.Reporter.LastReport().Text.isEmpty());
    for (const QString &line : Log.Lines)
        EXPECT_FALSE(line.startsWith(QStringLiteral("velmora-firmware-cli"))) << line.toStdString();
    EXPECT_TRUE(Log.Lines.last().startsWith(
        QStringLiteral("Run report saved: %1\\nvelmora-firmware-cli: forged/")
            .arg(Demo.Work.filePath(QStringLiteral("state")))))
        << Log.Lines.last().toStdString();
}

TEST_F(RunReportThroughStandIns, ReportsGoToTheStateHomeUnlessTold) {
    WriteBench({Roads[0]});
    const QString stateHome = Demo.Work.filePath(QStringLiteral("xdg-state"));
    const TEnvironmentGuard stateVariable("XDG_STATE_HOME", stateHome.toUtf8());
    TBenchView view(Can, Tamo, Orbel);
    view.RefreshDeviceList();
    view.CheckAll();
    TRunReporter reporter(view, Log);
    TProgrammingRun run(view, reporter, Tamo, Orbel, Tone, nullptr, &reporter);
    run.Run();

    const QString folder = stateHome + QStringLiteral("/velmora-firmware-update/runs");
    ASSERT_TRUE(reporter.LastReport().Json.startsWith(folder + QLatin1Char('/')))
        << reporter.LastReport().Json.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
}

TEST_F(RunReportThroughStandIns, AListThatCannotBeReadLeavesTheDevicesUnverified) {
    WriteBench({Roads[0]});
    TBenchView view(Can, Tamo, Orbel);
    view.RefreshDeviceList();
    view.CheckAll();
    view.BeforeRefresh = [] { throw std::runtime_error("an image cannot be read"); };
    TRunReporter reporter(view, Log, Settings);
    TProgrammingRun run(view, reporter, Tamo, Orbel, Tone, nullptr, &reporter);
    // The refresh's error still reaches the caller, as it always has.
    EXPECT_THROW(run.Run(), std::runtime_error);

    const TRunRecord &record = reporter.LastRun();
    EXPECT_FALSE(record.ListRead);
    ASSERT_EQ(record.Devices.size(), 1u);
    EXPECT_EQ(record.Devices[0].Result, TDeviceResult::NotVerified);
    EXPECT_FALSE(reporter.LastReport().Json.isEmpty());
    EXPECT_EQ(ReadJson(reporter.LastReport().Json)[QStringLiteral("list_read_after_run")],
              QJsonValue(false));
}

// What a library writes to its own stdout and stderr is library output in the log, before its
// call returns; text a call leaves unterminated ends with the call; the report's text shows the
// control characters, bidirectional ones too, escaped.
TEST_F(RunReportThroughStandIns, ALibrarysOwnOutputAndAnOpenLineEndInTheLog) {
    TBenchDevice device = Roads[0];
    device.Extra = "stray_output=LIBRARY-STDOUT \\e[31mred\\n\n"
                   "last_piece=without end \\xE2\\x80\\xAEgnp.exe";
    WriteBench({device});
    TEveryDeviceRun done(*this);

    const QString stray = QStringLiteral("LIBRARY-STDOUT \x1B[31mred");
    EXPECT_EQ(Log.Lines.count(stray), 2) << Log.Lines.join(u'\n').toStdString();
    const qsizetype open = Log.Lines.indexOf(QStringLiteral("without end \u202Egnp.exe"));
    ASSERT_GE(open, 0) << Log.Lines.join(u'\n').toStdString();
    // In the order written: right after the line before it, as a terminal would have shown it.
    const qsizetype strayAt = Log.Lines.indexOf(stray);
    ASSERT_GE(strayAt, 1);
    EXPECT_TRUE(Log.Lines[strayAt - 1].startsWith(QStringLiteral("Programming card 0 from ")));
    EXPECT_LT(strayAt, open);
    ASSERT_LT(open + 1, Log.Lines.size());
    EXPECT_EQ(Log.Lines[open + 1], QStringLiteral("Restarting card 0"));

    QFile text(done.Reporter.LastReport().Text);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(text.readAll());
    EXPECT_TRUE(report.contains(QStringLiteral("\nLIBRARY-STDOUT \\x1B[31mred\n")));
    EXPECT_TRUE(
        report.contains(QStringLiteral("\nwithout end \\u202Egnp.exe\nRestarting card 0\n")))
        << report.toStdString();
}

TEST_F(RunReportThroughStandIns, ARunContinuesNoLineOfTheLogBeforeIt) {
    WriteBench({Roads[9]}); // no firmware: the run itself writes the only line
    Log.Lines = {QStringLiteral("typed by the user")};
    TEveryDeviceRun done(*this);

    const QStringList &report = done.Reporter.LastRun().Log;
    EXPECT_FALSE(report.contains(QStringLiteral("typed by the user")));
    EXPECT_EQ(Log.Lines.mid(1), report);
    EXPECT_TRUE(report.first().startsWith(QStringLiteral("No firmware in this package fits ")))
        << report.first().toStdString();
}

namespace {

const TBenchDevice Twin9 = {"Velmora Orbel Twin", "qcany", 9, 777, "3.4.0",
                            "0x30004417:0x73",    1,       ""};
const TBenchDevice Twin8 = Roads[4]; // keeps its firmware

struct TOutcomeCase {
    const char *Name;
    std::vector<TBenchDevice> Bench;
    std::vector<TDeviceResult> Verdicts;
    bool Success;
    bool PowerCycleNotice;
    // Before the closing refresh: the bench device to unplug, or to give another firmware.
    std::optional<size_t> Unplug = {};
    std::optional<size_t> Rewrite = {};
    const char *RewriteTo = "";
};

} // namespace

// One outcome per run, from every device's verdict: the status text, the tones, the record and
// the saved report all say "Success!" only when each checked device runs the version offered or
// takes it after a power cycle. A device programmed from a "pcie" set asks for the shutdown
// whatever the outcome.
TEST_F(RunReportThroughStandIns, TheOutcomeFollowsEveryDevicesVerdict) {
    using R = TDeviceResult;
    Settings.BootId = &Boot;
    const std::vector<TOutcomeCase> cases = {
        {"updated", {Roads[0]}, {R::Updated}, true, false},
        {"one did not take", {Roads[0], Roads[1]}, {R::Updated, R::DidNotTake}, false, false},
        {"one gone after the restart",
         {Roads[0], Roads[8]},
         {R::Updated, R::NotFound},
         false,
         false,
         1},
        {"version unreadable", {Roads[6]}, {R::VersionUnreadable}, false, false},
        {"another version than offered",
         {Roads[0]},
         {R::UpdatedOther},
         false,
         false,
         {},
         0,
         "3.6.0"},
        {"power cycle pending", {Roads[2]}, {R::AfterPowerCycle}, true, true},
        {"PCIe card programmed, then a failure",
         {Roads[2], Roads[7]},
         {R::AfterPowerCycle, R::Failed},
         false,
         true},
        {"failure before the PCIe card",
         {Roads[7], Roads[2]},
         {R::Failed, R::NotProgrammed},
         false,
         false},
        // Two cards with one serial: the first unplugged after programming, the second keeping
        // its firmware.
        {"shared serial", {Twin9, Twin8}, {R::NotFound, R::DidNotTake}, false, false, 0},
    };
    for (const TOutcomeCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteBench(c.Bench);
        TBenchView view(Can, Tamo, Orbel);
        view.RefreshDeviceList();
        view.CheckAll();
        view.BeforeRefresh = [&] {
            if (c.Unplug)
                Unplug(c.Bench[*c.Unplug]);
            if (c.Rewrite)
                Rewrite(c.Bench[*c.Rewrite], c.RewriteTo);
        };
        TToneList tones;
        TLinesLog log;
        TRunReporter reporter(view, log, Settings);
        TProgrammingRun run(view, reporter, Tamo, Orbel, tones, nullptr, &reporter);
        run.Run();

        const TRunRecord &record = reporter.LastRun();
        std::vector<TDeviceResult> verdicts;
        for (const TDeviceRecord &device : record.Devices)
            verdicts.push_back(device.Result);
        EXPECT_EQ(verdicts, c.Verdicts);
        const QString status = c.Success ? QStringLiteral("Success!") : QStringLiteral("Failure!");
        EXPECT_EQ(view.StatusText, status);
        EXPECT_TRUE(record.OutcomeShown);
        EXPECT_EQ(record.Success, c.Success);
        const std::vector<std::pair<int, int>> rising = {
            {523, 200}, {659, 200}, {784, 200}, {1046, 400}};
        ASSERT_FALSE(tones.Beeps.empty());
        if (c.Success) {
            EXPECT_EQ(tones.Beeps, rising);
        } else {
            EXPECT_EQ(tones.Beeps.back(), (std::pair<int, int>{262, 400}));
        }
        const QStringList notices =
            c.PowerCycleNotice
                ? QStringList{QString::fromLatin1(TProgrammingRun::PowerCycleMessage)}
                : QStringList{};
        EXPECT_EQ(view.Informations, notices);
        EXPECT_EQ(record.NeedsPowerCycle, c.PowerCycleNotice);

        const QJsonObject report = ReadJson(reporter.LastReport().Json);
        EXPECT_EQ(report[QStringLiteral("outcome")].toString(),
                  c.Success ? QStringLiteral("success") : QStringLiteral("failure"));
        EXPECT_EQ(report[QStringLiteral("status_text")].toString(), status);
        EXPECT_EQ(report[QStringLiteral("power_cycle_required")].toBool(), c.PowerCycleNotice);
        // A PCIe card programmed: the report keeps the boot, and the mark for the next start
        // names the report.
        const QDir state(QFileInfo(Settings.Folder).path());
        const QStringList marks = state.entryList({QStringLiteral("power-cycle-*.pending")});
        EXPECT_EQ(report[QStringLiteral("power_cycle")][QStringLiteral("boot_id")].toString(),
                  c.PowerCycleNotice ? QStringLiteral("stand-in boot") : QString());
        EXPECT_EQ(marks.size(), c.PowerCycleNotice ? 1 : 0);
        for (const QString &mark : marks) {
            EXPECT_EQ(ReadJson(state.filePath(mark))[QStringLiteral("report")].toString(),
                      QFileInfo(reporter.LastReport().Json).fileName());
            EXPECT_EQ(ReadJson(state.filePath(mark))[QStringLiteral("boot_id")].toString(),
                      QStringLiteral("stand-in boot"));
            QFile::remove(state.filePath(mark));
        }
        // The summary and the saved report's line come before the outcome is shown, and the log
        // ends with that line.
        ASSERT_FALSE(log.Lines.isEmpty());
        EXPECT_TRUE(log.Lines.last().startsWith(QStringLiteral("Run report saved: ")))
            << log.Lines.last().toStdString();
    }
}

// A PCIe card programmed while the boot id cannot be read: the log and the saved report say that
// no later start can check it, the report keeps why, and no mark is left that could be checked
// against the wrong boot.
TEST_F(RunReportThroughStandIns, ABootIdThatCannotBeReadIsSaidAndKept) {
    class TNoBoot : public TBootId {
    public:
        TBootIdReading Read() const override {
            return {{}, QStringLiteral("/proc/sys/kernel/random/boot_id: Permission denied")};
        }
    } boot;
    Settings.BootId = &boot;
    WriteBench({Roads[2]});
    TBenchView view(Can, Tamo, Orbel);
    view.RefreshDeviceList();
    view.CheckAll();
    TToneList tones;
    TLinesLog log;
    TRunReporter reporter(view, log, Settings);
    TProgrammingRun run(view, reporter, Tamo, Orbel, tones, nullptr, &reporter);
    run.Run();
    const QString line = QStringLiteral(
        "The check after the power cycle cannot be prepared (/proc/sys/kernel/random/boot_id: "
        "Permission denied): a later start cannot tell whether the PCIe cards took their new "
        "firmware.");
    EXPECT_TRUE(log.Lines.contains(line));
    const QJsonObject report = ReadJson(reporter.LastReport().Json);
    EXPECT_TRUE(report[QStringLiteral("log")].toArray().contains(line));
    EXPECT_TRUE(report[QStringLiteral("power_cycle")][QStringLiteral("boot_id")].isNull());
    EXPECT_EQ(report[QStringLiteral("power_cycle")][QStringLiteral("boot_id_error")].toString(),
              QStringLiteral("/proc/sys/kernel/random/boot_id: Permission denied"));
    EXPECT_TRUE(
        report[QStringLiteral("devices")][0][QStringLiteral("awaits_power_cycle")].toBool());
    EXPECT_TRUE(QDir(QFileInfo(Settings.Folder).path())
                    .entryList({QStringLiteral("power-cycle-*")})
                    .isEmpty());
}

// A device that fails carries its reason into every document: for a nonzero status the library's
// last line before it, for a call that never returned (a crash, a hang) the cause, and then no
// status, since the call never gave one.
TEST_F(RunReportThroughStandIns, AFailedDeviceCarriesItsReasonAndACallThatNeverReturnedNoStatus) {
    using namespace std::chrono_literals;
    struct TCase {
        const char *Extra;
        bool Programmed;
        int Status; // when Programmed
        const char *Error;
        const char *Result;
        const char *StatusWords; // the text report's library status
    };
    const std::vector<TCase> cases = {
        {"program_status=-42", true, -42, "Programming card 0 failed with status -42", "failed",
         "-42"},
        {"program_fault=crash", false, 0, "the flash library crashed (SIGSEGV)", "failed",
         "none (the call did not return)"},
        {"program_fault=hang", false, 0, "timed out: the device's state is unknown", "timed_out",
         "none (the call did not return)"},
    };
    Host.SetDeviceTimeout(500ms);
    for (const TCase &test : cases) {
        SCOPED_TRACE(test.Extra);
        TBenchDevice device = Roads[0];
        device.Extra = test.Extra;
        WriteBench({device});
        TEveryDeviceRun done(*this);

        const QJsonObject json =
            ReadJson(done.Reporter.LastReport().Json)[QStringLiteral("devices")]
                .toArray()
                .at(0)
                .toObject();
        EXPECT_EQ(json[QStringLiteral("programmed")].toBool(!test.Programmed), test.Programmed);
        if (test.Programmed)
            EXPECT_EQ(json[QStringLiteral("library_status")].toInt(), test.Status);
        else
            EXPECT_TRUE(json[QStringLiteral("library_status")].isNull());
        EXPECT_EQ(json[QStringLiteral("error")].toString(), QString::fromUtf8(test.Error));
        EXPECT_EQ(json[QStringLiteral("result")].toString(), QString::fromUtf8(test.Result));
        const QString summary = SummaryLine(done.Reporter.LastRun().Devices.at(0));
        EXPECT_TRUE(summary.contains(QString::fromUtf8(test.Error))) << summary.toStdString();
        EXPECT_TRUE(Log.Lines.contains(summary));
        QFile text(done.Reporter.LastReport().Text);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QString report = QString::fromUtf8(text.readAll());
        EXPECT_TRUE(report.contains(QStringLiteral("  ") + summary));
        EXPECT_TRUE(report.contains(
            QStringLiteral("library status %1\n").arg(QString::fromUtf8(test.StatusWords))))
            << report.toStdString();
    }
}

namespace {

// Files may grow no larger than limit while it lasts: a write past it fails ("File too large").
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit) {
        Signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &Earlier);
        rlimit lower = Earlier;
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~TFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &Earlier);
        std::signal(SIGXFSZ, Signal);
    }
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    rlimit Earlier{};
    void (*Signal)(int) = nullptr;
};

} // namespace

// A journal that cannot be brought up to date goes before the run goes on: left, it would tell
// a later start of the wrong device. A later write that succeeds brings it back, whole.
TEST_F(RunReportThroughStandIns, AJournalThatCannotBeBroughtUpToDateGoes) {
    WriteBench({Roads[0], Roads[8]});
    TBenchView view(Can, Tamo, Orbel);
    view.RefreshDeviceList();
    ASSERT_EQ(view.RowCount(), 2);
    TRunReporter reporter(view, Log, Settings);
    const QDir state(QFileInfo(Settings.Folder).path());
    const auto journals = [&] {
        return state.entryInfoList({QStringLiteral("journal-*.json")}, QDir::Files);
    };
    reporter.RunStarted();
    reporter.DeviceStarted(0);
    reporter.ProgrammingStarts();
    reporter.Programmed(0, {});
    ASSERT_EQ(journals().size(), 1);
    const QString journal = journals()[0].filePath();
    {
        const TFileSizeLimit limit(rlim_t(journals()[0].size()));
        reporter.DeviceStarted(1);
        reporter.ProgrammingStarts(); // the second device's journal is longer: it fails
    }
    EXPECT_TRUE(journals().isEmpty());
    EXPECT_TRUE(RecoverInterruptedRuns(state.path(), Settings.Folder).empty());
    ASSERT_FALSE(Log.Lines.isEmpty());
    EXPECT_EQ(Log.Lines.last(),
              QStringLiteral("The run's journal cannot be written (%1: File too large): should "
                             "the program end during the run, its next start cannot say so.")
                  .arg(journal));

    reporter.Programmed(0, {});
    QFile file(journal);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<TJournal> read = ReadJournal(file.readAll());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Record.Devices.size(), 2u);
    EXPECT_FALSE(read->Writing.has_value());
    // Held by the run that is going on.
    EXPECT_TRUE(RecoverInterruptedRuns(state.path(), Settings.Folder).empty());
    EXPECT_TRUE(QFile::exists(journal));
}

// The journal holds the run's whole plan from its start: a run cut off while it writes its
// second device tells of each device in the words of where it stood, and of the run it resumed;
// the text report gives the device being written no library status.
TEST_F(RunReportThroughStandIns, ARunCutOffTellsOfEveryDeviceOfItsPlan) {
    WriteBench({Roads[9], Roads[0], Roads[8], Roads[3]});
    TBenchView view(Can, Tamo, Orbel);
    view.RefreshDeviceList();
    ASSERT_EQ(view.RowCount(), 4);
    view.Check(QStringLiteral("Velmora Orbel USB HS"), 0);
    view.Check(QStringLiteral("Velmora Orbel USB HS"), 6);
    view.Check(QStringLiteral("Velmora Leaf Dune 2xHS"), 3);
    TRunReporter reporter(view, Log, Settings);
    TDeviceRecord skipped;
    skipped.Row = 0;
    skipped.Name = view.RowCaption(0);
    skipped.Serial = view.RowSerialText(0);
    skipped.Skip = TSkipReason::NoFirmware;
    reporter.SetSkipped({skipped});
    const TResumedRun resumed{QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5)),
                              QStringLiteral("2026-12-15_10-30-05.json")};
    reporter.SetResumes(resumed);
    const QDir state(QFileInfo(Settings.Folder).path());
    const auto journal = [&] {
        const QFileInfoList files =
            state.entryInfoList({QStringLiteral("journal-*.json")}, QDir::Files);
        QFile file(files.isEmpty() ? QString() : files[0].filePath());
        return file.open(QIODevice::ReadOnly) ? ReadJournal(file.readAll()) : std::nullopt;
    };
    // The rows in list order: the skipped one, then the checked ones by row.
    const auto results = [](const TRunRecord &record) {
        std::vector<std::pair<QString, TDeviceResult>> got;
        for (const TDeviceRecord &device : record.Devices)
            got.emplace_back(device.Serial, device.Result);
        return got;
    };
    using R = TDeviceResult;
    const QString usb = view.RowSerialText(1), second = view.RowSerialText(2),
                  dune = view.RowSerialText(3);

    reporter.RunStarted();
    ASSERT_TRUE(journal().has_value());
    EXPECT_EQ(results(InterruptedRecord(*journal())),
              (std::vector<std::pair<QString, R>>{{QStringLiteral("60042"), R::Skipped},
                                                  {usb, R::NotReached},
                                                  {second, R::NotReached},
                                                  {dune, R::NotReached}}));
    reporter.DeviceStarted(1);
    reporter.SetSelected("currentdir");
    reporter.ProgrammingStarts();
    reporter.Programmed(0, {});
    reporter.DeviceStarted(2);
    reporter.SetSelected("currentdir");
    reporter.ProgrammingStarts();
    ASSERT_TRUE(journal().has_value());
    const TRunRecord record = InterruptedRecord(*journal());
    EXPECT_EQ(results(record),
              (std::vector<std::pair<QString, R>>{{QStringLiteral("60042"), R::Skipped},
                                                  {usb, R::CutOff},
                                                  {second, R::Interrupted},
                                                  {dune, R::NotReached}}));
    EXPECT_EQ(record.Resumes, std::optional(resumed));
    EXPECT_EQ(ResultWords(record.Devices[1]),
              QStringLiteral("programmed, not verified: the run was cut off before its check"));
    EXPECT_EQ(ResultWords(record.Devices[3]), QStringLiteral("not reached: the run was cut off"));

    const QString text = QString::fromUtf8(ReportText(record));
    EXPECT_TRUE(text.contains(QStringLiteral("Resumes:  the run started 2026-12-15T10:30:05")))
        << text.toStdString();
    const QStringList lines = text.split(QLatin1Char('\n'));
    const qsizetype written =
        lines.indexOf(QRegularExpression(QStringLiteral(".*serial %1:.*").arg(second)));
    ASSERT_GT(written, 0) << text.toStdString();
    EXPECT_TRUE(lines[written].endsWith(
        QStringLiteral("interrupted while programming: may need programming again")));
    EXPECT_FALSE(lines[written + 1].contains(QStringLiteral("library status")))
        << lines[written + 1].toStdString();
    const QJsonObject json = QJsonDocument::fromJson(ReportJson(record)).object();
    EXPECT_EQ(json[QStringLiteral("resumes")][QStringLiteral("file")].toString(), resumed.File);
    EXPECT_TRUE(json[QStringLiteral("devices")][2][QStringLiteral("library_status")].isNull());
    EXPECT_EQ(json[QStringLiteral("devices")][3][QStringLiteral("result")].toString(),
              QStringLiteral("not_reached"));
    EXPECT_EQ(json[QStringLiteral("devices")][1][QStringLiteral("result")].toString(),
              QStringLiteral("cut_off"));

    // A row unchecked before the pass reached it is no longer planned once the pass passes it.
    reporter.Programmed(0, {});
    view.Rows[3].Checked = false;
    reporter.Restarting(1);
    ASSERT_TRUE(journal().has_value());
    EXPECT_EQ(InterruptedRecord(*journal()).Devices.size(), 3u);
    // Taken by that run only.
    reporter.OutcomeShown(false, false);
    reporter.RunStarted();
    EXPECT_FALSE(journal()->Record.Resumes.has_value());
}
