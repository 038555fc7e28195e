// What an update does with each listed device: the rule of --all as a table, and how named
// serial numbers, exclusions and serial numbers that match nothing make the plan.
#include "UpdatePlan.h"

#include "JsonSchema.h"
#include "Verification.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Card and channel are both serial % 100; for example, 10231 gives 31. A number of nullopt means
// nothing is offered. The folder defaults to "currentdir".
TDeviceListEntry Device(int32_t serial, const char *firmware, const char *offered,
                        std::optional<TVersionNumber> number, const char *folder = "currentdir") {
    TDeviceListEntry device;
    device.Reading.Caption = QStringLiteral("Velmora Orbel USB HS");
    device.Reading.Serial = serial;
    device.Reading.Card = serial % 100;
    device.Reading.Channel = serial % 100;
    device.Reading.Driver = QStringLiteral("qcany");
    device.Reading.FirmwareVersion = QString::fromLatin1(firmware);
    device.Offer.SetFolder = folder;
    device.Offer.Version = {offered, number};
    return device;
}

// Expected SkipUnderAll results for one device. An empty optional means the device is programmed.
struct TRuleCase {
    const char *Name;
    const char *Firmware;
    const char *Offered;
    std::optional<TVersionNumber> Number;
    // The reason without options, with --reinstall, with --allow-older.
    std::optional<TSkipReason> Plain;
    std::optional<TSkipReason> Reinstall;
    std::optional<TSkipReason> AllowOlder;
};

// Lets gtest print the case name when it shows a parameter.
void PrintTo(const TRuleCase &c, std::ostream *os) {
    *os << c.Name;
}

constexpr auto UpToDate = TSkipReason::UpToDate;
constexpr auto Older = TSkipReason::OlderOffered;
constexpr auto None = TSkipReason::NoFirmware;
constexpr auto Unreadable = TSkipReason::VersionUnreadable;
// An empty optional, that is, no skip reason.
constexpr std::optional<TSkipReason> Program;

// Under --reinstall, up-to-date and unreadable versions turn into Program, but an older offer
// stays skipped. Under --allow-older only the older offer turns into Program. Nothing offered is
// skipped in all three columns. "0.0.0" counts as unreadable, just like "?".
const TRuleCase Rules[] = {
    // Versions compare by number: "3.5.1F" from an image header is 3.5.31.
    {"newer by build, hexadecimal", "3.4.12", "3.5.1F", TVersionNumber{3, 5, 31}, Program, Program,
     Program},
    {"newer by build only", "3.5.30", "3.5.1F", TVersionNumber{3, 5, 31}, Program, Program,
     Program},
    {"the same, written in hexadecimal", "3.5.31", "3.5.1F", TVersionNumber{3, 5, 31}, UpToDate,
     Program, UpToDate},
    {"the same, written in decimal", "4.2.28", "4.2.28", TVersionNumber{4, 2, 28}, UpToDate,
     Program, UpToDate},
    // "3.5.40" read as text sorts after "3.5.1F"; as numbers it is newer than 3.5.31.
    {"older by build", "3.5.40", "3.5.1F", TVersionNumber{3, 5, 31}, Older, Older, Program},
    {"older by major", "4.0.0", "3.99.99", TVersionNumber{3, 99, 99}, Older, Older, Program},
    {"nothing offered", "1.9.3", "", std::nullopt, None, None, None},
    {"version unreadable", "0.0.0", "2.4.A0", TVersionNumber{2, 4, 160}, Unreadable, Program,
     Unreadable},
    {"version no version", "?", "2.4.A0", TVersionNumber{2, 4, 160}, Unreadable, Program,
     Unreadable},
};

class UpdateAllRule : public testing::TestWithParam<TRuleCase> {};

// The two flags are reinstall and allow-older, in that order.
TEST_P(UpdateAllRule, SkipsWhatIsNotNewer) {
    const TRuleCase &c = GetParam();
    const TDeviceListEntry device = Device(10231, c.Firmware, c.Offered, c.Number);
    EXPECT_EQ(SkipUnderAll(device, false, false), c.Plain);
    EXPECT_EQ(SkipUnderAll(device, true, false), c.Reinstall);
    EXPECT_EQ(SkipUnderAll(device, false, true), c.AllowOlder);
}

INSTANTIATE_TEST_SUITE_P(Table, UpdateAllRule, testing::ValuesIn(Rules));

using TAction = TPlannedDevice::TAction;

// Plan entries follow this order and are indexed by it below. Entry 1 is up to date, since
// "4.2.1C" is 4.2.28. Entry 2 is offered nothing. Of the two devices with serial 52001, the first
// (5.1.40) is behind 5.2.58 and the second equals it.
const std::vector<TDeviceListEntry> Bench = {
    Device(10231, "3.4.12", "3.5.1F", TVersionNumber{3, 5, 31}),
    Device(20417, "4.2.28", "4.2.1C", TVersionNumber{4, 2, 28}, "morbel"),
    Device(60042, "1.9.3", "", std::nullopt, "unknown"),
    Device(52001, "5.1.40", "5.2.3A", TVersionNumber{5, 2, 58}, "dune"),
    // A serial number two devices share.
    Device(52001, "5.2.58", "5.2.3A", TVersionNumber{5, 2, 58}, "dune"),
};

// An update with --all and no other option.
TCliArguments All() {
    TCliArguments arguments;
    arguments.Command = TCliArguments::TCommand::Update;
    arguments.All = true;
    return arguments;
}

// Lists the action of each planned device, in plan order.
std::vector<TAction> Actions(const TUpdatePlan &plan) {
    std::vector<TAction> actions;
    for (const TPlannedDevice &device : plan.Devices)
        actions.push_back(device.Action);
    return actions;
}

// Checked is true exactly where the action is Program. Unmatched stays empty because no serial is
// named.
TEST(UpdatePlan, AllTakesWhatIsNewerAndSkipsTheRestWithItsReason) {
    const TUpdatePlan plan = PlanUpdate(All(), Bench);
    EXPECT_EQ(Actions(plan), (std::vector{TAction::Program, TAction::Skip, TAction::Skip,
                                          TAction::Program, TAction::Skip}));
    EXPECT_EQ(plan.Devices[1].Skip, TSkipReason::UpToDate);
    EXPECT_EQ(plan.Devices[2].Skip, TSkipReason::NoFirmware);
    EXPECT_EQ(plan.Devices[4].Skip, TSkipReason::UpToDate);
    EXPECT_TRUE(plan.ProgramsAny());
    EXPECT_EQ(plan.Checked(), (std::vector{true, false, false, true, false}));
    EXPECT_TRUE(plan.Unmatched.empty());
    EXPECT_EQ(PlanWords(Bench[0], plan.Devices[0]), QStringLiteral("update to 3.5.1F"));
    EXPECT_EQ(PlanWords(Bench[1], plan.Devices[1]), QStringLiteral("already up to date"));
}

// --reinstall programs entry 1 even though it is up to date. The excluded serial 52001 removes
// both devices that share it. 99999 matches nothing, yet it is not listed in Unmatched.
TEST(UpdatePlan, AnExcludedSerialIsLeftOutWhateverElseSays) {
    TCliArguments arguments = All();
    arguments.Reinstall = true;
    arguments.Exclude = {52001, 99999}; // one nobody has: no error
    TUpdatePlan plan = PlanUpdate(arguments, Bench);
    EXPECT_EQ(Actions(plan), (std::vector{TAction::Program, TAction::Program, TAction::Skip,
                                          TAction::Skip, TAction::Skip}));
    EXPECT_EQ(plan.Devices[3].Skip, TSkipReason::Excluded);
    EXPECT_EQ(plan.Devices[4].Skip, TSkipReason::Excluded);
    EXPECT_TRUE(plan.Unmatched.empty());

    // Named and excluded: excluded. Nothing left to program is a plan, not an error.
    arguments = TCliArguments{};
    // After the reset, --all is off and only 52001 is named. Exclusion still wins, and the plan
    // programs nothing.
    arguments.Serials = {52001};
    arguments.Exclude = {52001};
    plan = PlanUpdate(arguments, Bench);
    EXPECT_EQ(plan.Devices[3].Skip, TSkipReason::Excluded);
    EXPECT_FALSE(plan.ProgramsAny());
}

// 10231 is not named, so it is NotNamed. Serial 52001 names both devices that carry it. 777 and
// 888 match nothing and come back in the order they were given.
TEST(UpdatePlan, NamedDevicesAreProgrammedAsNamed) {
    TCliArguments arguments;
    arguments.Serials = {20417, 60042, 777, 52001, 888};
    const TUpdatePlan plan = PlanUpdate(arguments, Bench);
    // Up to date and offered nothing: programmed all the same, as the wizard would.
    EXPECT_EQ(Actions(plan), (std::vector{TAction::NotNamed, TAction::Program, TAction::Program,
                                          TAction::Program, TAction::Program}));
    EXPECT_EQ(plan.Unmatched, (std::vector<int32_t>{777, 888}));
    // With nothing offered, the words carry no version.
    EXPECT_EQ(PlanWords(Bench[2], plan.Devices[2]), QStringLiteral("update"));
    // Only the devices of the update are shown and recorded.
    EXPECT_EQ(
        PlanJson(QStringLiteral("/p"), Bench, plan)[QStringLiteral("devices")].toArray().size(), 4);
    // NotNamed devices are not skips, so no skipped records are made.
    EXPECT_TRUE(SkippedRecords(Bench, plan).empty());
}

// The records are entries 1, 2 and 4, and Row is the entry's index in the list. The serial is
// recorded as text, and the offered version keeps its written form.
TEST(UpdatePlan, SkippedDevicesAreRecordedWithTheirRowsAndReasons) {
    const TUpdatePlan plan = PlanUpdate(All(), Bench);
    const std::vector<TDeviceRecord> records = SkippedRecords(Bench, plan);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Row, 1);
    EXPECT_EQ(records[0].Serial, QStringLiteral("20417"));
    EXPECT_EQ(records[0].Before, QStringLiteral("4.2.28"));
    EXPECT_EQ(records[0].Offered.Text, "4.2.1C");
    EXPECT_EQ(records[0].Skip, TSkipReason::UpToDate);
    EXPECT_EQ(records[1].Row, 2);
    EXPECT_EQ(records[2].Row, 4);
    // A skipped record decides to Skipped when the second argument is true.
    EXPECT_EQ(DecideResult(records[2], true), TDeviceResult::Skipped);
}

// The plan as a table on a terminal, and as a document of the documented schema.
TEST(UpdatePlan, IsShownAsATableAndAsADocumentOfTheSchema) {
    // The caption carries an escape character. The table must show it escaped as \x1B with no raw
    // escape left, while the JSON must keep the caption exactly.
    std::vector<TDeviceListEntry> devices = Bench;
    devices[0].Reading.Caption = QStringLiteral("Evil\x1b[2J");
    const TUpdatePlan plan = PlanUpdate(All(), devices);
    const QString table = PlanTable(devices, plan);
    EXPECT_TRUE(table.startsWith(QStringLiteral("Device ")));
    EXPECT_TRUE(table.contains(QStringLiteral("Evil\\x1B[2J")));
    EXPECT_FALSE(table.contains(QChar(0x1b)));
    EXPECT_TRUE(table.contains(QStringLiteral("already up to date\n")));

    QString error;
    const TJsonSchema schema(DocumentSchema(error));
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonObject json = PlanJson(QStringLiteral("/srv/fw"), devices, plan);
    EXPECT_EQ(schema.Errors(json), QStringList());
    const QJsonObject first = json[QStringLiteral("devices")].toArray()[0].toObject();
    EXPECT_EQ(first[QStringLiteral("name")].toString(), devices[0].Reading.Caption); // exact
    EXPECT_EQ(first[QStringLiteral("action")].toString(), QStringLiteral("update"));
    EXPECT_TRUE(first[QStringLiteral("skip_reason")].isNull());
    const QJsonObject second = json[QStringLiteral("devices")].toArray()[1].toObject();
    EXPECT_EQ(second[QStringLiteral("action")].toString(), QStringLiteral("skip"));
    EXPECT_EQ(second[QStringLiteral("skip_reason")].toString(), QStringLiteral("up_to_date"));
    // The plain device list of the same devices must pass the schema too.
    EXPECT_EQ(schema.Errors(DeviceListJson(QStringLiteral("/srv/fw"), devices)), QStringList());
}

} // namespace
