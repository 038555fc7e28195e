// The rules of the fleet table: which documents give which rows, how a row counts, the newest
// run of each device, and the cells made safe for a spreadsheet. The formats themselves are read
// back by real consumers in the command line's tests.
#include "FleetReport.h"
#include "QStringPrinter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Builds one device entry of a run report. Only result and skip_reason vary between cases.
// Firmware and after carry text with null numbers, and duration_ms is 1200, which the first test
// reads back as DurationMs. A defaulted skip is a null JSON value.
QJsonObject Device(const char *serial, const char *result, const QJsonValue &skip = {}) {
    return {{"name", "Velmora Orbel USB HS"},
            {"serial", serial},
            {"firmware", QJsonObject{{"text", "3.4.12"}, {"numbers", QJsonValue()}}},
            {"after", QJsonObject{{"text", "3.5.31"}, {"numbers", QJsonValue()}}},
            {"result", result},
            {"result_text", "in words"},
            {"skip_reason", skip},
            {"duration_ms", 1200}};
}

// Wraps the devices in a whole document with host bench-07 and outcome failure. The format
// defaults to velmora-run-report version 3. Because format is any QJsonValue, a caller can pass a
// bare number such as 1 instead of an object.
QByteArray Report(const QJsonArray &devices, const char *started = "2026-12-15T10:30:05+01:00",
                  const QJsonValue &format = QJsonObject{{"name", "velmora-run-report"},
                                                         {"version", 3}}) {
    return QJsonDocument(QJsonObject{{"format", format},
                                     {"started", started},
                                     {"outcome", "failure"},
                                     {"host", "bench-07"},
                                     {"devices", devices}})
        .toJson();
}

} // namespace

// A skipped device passes only when it was up to date. Excluded or missing firmware counts as a
// skip, and every other result that is not an update, or an update after the power cycle, fails.
TEST(FleetRows, EachResultCountsAsTheRunCountsIt) {
    const struct {
        const char *Result;
        const char *Skip;
        TFleetStatus Status;
    } cases[] = {
        {"updated", nullptr, TFleetStatus::Pass},
        {"after_power_cycle", nullptr, TFleetStatus::Pass},
        {"skipped", "up_to_date", TFleetStatus::Pass},
        {"skipped", "excluded", TFleetStatus::Skip},
        {"skipped", "no_firmware", TFleetStatus::Skip},
        {"did_not_take", nullptr, TFleetStatus::Fail},
        {"updated_other_version", nullptr, TFleetStatus::Fail},
        {"failed", nullptr, TFleetStatus::Fail},
        {"not_found", nullptr, TFleetStatus::Fail},
        {"interrupted", nullptr, TFleetStatus::Fail},
        {"timed_out", nullptr, TFleetStatus::Fail},
    };
    for (const auto &c : cases) {
        // A null Skip becomes empty text here, so no null pointer reaches the string
        // concatenation.
        SCOPED_TRACE(std::string(c.Result) + " " + (c.Skip ? c.Skip : ""));
        const auto rows = FleetRowsOfDocument(
            QStringLiteral("r.json"),
            Report({Device("10231", c.Result, c.Skip ? QJsonValue(c.Skip) : QJsonValue())}));
        // One device in the document gives exactly one row.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Status, c.Status);
        EXPECT_EQ(rows[0].Host, QStringLiteral("bench-07"));
        EXPECT_EQ(rows[0].DurationMs, std::optional<qint64>(1200));
    }
}

TEST(FleetRows, EveryKindOfDocumentGivesItsRows) {
    // Mimics the format-1 device shape: before and after are plain strings, with no firmware
    // object.
    QJsonObject oldDevice = Device("10231", "updated");
    oldDevice.remove("firmware");
    oldDevice["before"] = "3.4.12";
    oldDevice["after"] = "3.5.31";
    // A plan names an action and an offered version instead of a result. The case expects outcome
    // plan, verdict update, and after 2.0.0 taken from offered.
    const QByteArray plan =
        QJsonDocument(
            QJsonObject{
                {"format", QJsonObject{{"name", "velmora-update-plan"}, {"version", 1}}},
                {"devices",
                 QJsonArray{QJsonObject{
                     {"name", "Leaf"},
                     {"serial", "60042"},
                     {"firmware", QJsonObject{{"text", "1.9.3"}, {"numbers", QJsonValue()}}},
                     {"offered", QJsonObject{{"text", "2.0.0"}, {"numbers", QJsonValue()}}},
                     {"action", "update"},
                     {"skip_reason", QJsonValue()},
                     {"action_text", "update to 2.0.0"}}}}})
            .toJson();
    // An error document has no devices. The case still expects one row, whose verdict is the
    // error's code, locked.
    const QByteArray error =
        QJsonDocument(
            QJsonObject{{"format", QJsonObject{{"name", "velmora-error"}, {"version", 1}}},
                        {"code", "locked"},
                        {"message", "another run is programming devices"}})
            .toJson();
    // Every kind of input gives exactly one row, even an empty device list (verdict no_device).
    // Bytes cut to 40, another format name, a device without its serial, or a start that is not a
    // date each give an unreadable row with a failing status.
    const struct {
        const char *Name;
        QByteArray Bytes;
        const char *Outcome;
        const char *Verdict;
        const char *After;
        TFleetStatus Status;
    } cases[] = {
        {"format 1", Report({oldDevice}, "2026-12-15T10:30:05+01:00", 1), "failure", "updated",
         "3.5.31", TFleetStatus::Pass},
        {"format 2",
         Report({Device("1", "failed")}, "2026-12-15T10:30:05+01:00",
                QJsonObject{{"name", "velmora-run-report"}, {"version", 2}}),
         "failure", "failed", "3.5.31", TFleetStatus::Fail},
        {"no device", Report({}), "failure", "no_device", "", TFleetStatus::Fail},
        {"a plan", plan, "plan", "update", "2.0.0", TFleetStatus::Pass},
        {"an error", error, "error", "locked", "", TFleetStatus::Fail},
        {"truncated", Report({Device("1", "updated")}).left(40), "unreadable", "unreadable", "",
         TFleetStatus::Fail},
        {"another format",
         Report({}, "2026-12-15T10:30:05+01:00",
                QJsonObject{{"name", "velmora-device-list"}, {"version", 1}}),
         "unreadable", "unreadable", "", TFleetStatus::Fail},
        {"a device without its serial",
         [] {
             // A single device lacking a required field makes the whole document unreadable rather
             // than dropping only that device.
             QJsonObject d = Device("1", "updated");
             d.remove("serial");
             return Report({d});
         }(),
         "unreadable", "unreadable", "", TFleetStatus::Fail},
        {"no start time", Report({Device("1", "updated")}, "yesterday"), "unreadable", "unreadable",
         "", TFleetStatus::Fail},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto rows =
            FleetRowsOfDocument(QStringLiteral("/r/bench-09/x.json"), c.Bytes, TFleetOptions{true});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Outcome, QLatin1String(c.Outcome));
        EXPECT_EQ(rows[0].Verdict, QLatin1String(c.Verdict));
        // After is compared only for rows with a device; rows without one compare as empty.
        EXPECT_EQ(rows[0].HasDevice ? rows[0].After : QString(), QLatin1String(c.After));
        EXPECT_EQ(rows[0].Status, c.Status);
        EXPECT_EQ(rows[0].Host, QStringLiteral("bench-09"));
        // Every row, even an unreadable one, carries some words for its verdict.
        EXPECT_FALSE(rows[0].VerdictText.isEmpty());
    }
}

// Runs on the 14th and 15th each hold devices 1 and 2. An older run on the 13th holds only device
// 3.
TEST(FleetRows, LatestKeepsEachDevicesNewestRun) {
    std::vector<TFleetRow> rows;
    for (const char *started : {"2026-12-14T10:00:00+01:00", "2026-12-15T10:00:00+01:00"})
        for (const TFleetRow &row :
             FleetRowsOfDocument(QStringLiteral("%1.json").arg(QLatin1String(started)),
                                 Report({Device("1", "failed"), Device("2", "updated")}, started)))
            rows.push_back(row);
    // A device only the older run had, and a file that cannot be read.
    for (const TFleetRow &row :
         FleetRowsOfDocument(QStringLiteral("old.json"),
                             Report({Device("3", "updated")}, "2026-12-13T10:00:00+01:00")))
        rows.push_back(row);
    // An unreadable row has an empty serial and start, so its key below is just "@".
    rows.push_back(UnreadableRow(QStringLiteral("bad.json"), QStringLiteral("why")));
    // The expected list is what sorting then keeping the latest gives. The unreadable row comes
    // first, then device 3 from the 13th, kept because no newer run has it. Devices 1 and 2 follow
    // from the 15th, while their rows from the 14th are dropped.
    SortFleetRows(rows);
    std::vector<QString> kept;
    for (const TFleetRow &row : LatestFleetRows(rows))
        kept.push_back(row.Serial + QLatin1Char('@') + row.Started.left(10));
    EXPECT_EQ(kept, (std::vector<QString>{QStringLiteral("@"), QStringLiteral("3@2026-12-13"),
                                          QStringLiteral("1@2026-12-15"),
                                          QStringLiteral("2@2026-12-15")}));
    // Device 1 failed in both runs, so the rows hold a failure, while an empty list holds none.
    EXPECT_TRUE(AnyFleetRowFailed(rows));
    EXPECT_FALSE(AnyFleetRowFailed({}));
}

// A field that starts with =, +, -, @ or a tab gets a leading apostrophe. An = later in the text,
// or an empty field, is left as it is.
TEST(SpreadsheetSafe, AFieldThatAFormulaCouldBeginIsMadeText) {
    const struct {
        const char *Text;
        const char *Safe;
    } cases[] = {
        {"=1+2", "'=1+2"}, {"+1", "'+1"},  {"-5", "'-5"},          {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},   {"a=b", "a=b"}, {"Velmora", "Velmora"}, {"", ""},
    };
    // Streaming the input text names the failing case in the message.
    for (const auto &c : cases)
        EXPECT_EQ(SpreadsheetSafe(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Safe))
            << c.Text;
}
