// Verification of a run's devices against the refreshed list, and the words each result shows.
#include "Verification.h"
#include "QStringPrinter.h"
#include "RunSummary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Builds a record of a device the run programmed, with a fixed name and serial. A nonzero status
// stands for a library call that failed, as the status cases below show.
TDeviceRecord Programmed(const char *before, TOfferedVersion offered, const char *folder,
                         int32_t status = 0) {
    TDeviceRecord device;
    // Every record built here gets this name and serial, so tests that need distinct devices
    // overwrite them afterwards.
    device.Name = QStringLiteral("Velmora Orbel USB HS");
    device.Serial = QStringLiteral("10231");
    device.Before = QString::fromLatin1(before);
    device.Offered = std::move(offered);
    device.SetFolder = QString::fromLatin1(folder);
    device.Programmed = true;
    device.Status = status;
    return device;
}

// Builds a record of a device the run left out for the given reason. It sets neither Programmed
// nor a folder, so the reason alone has to decide the result.
TDeviceRecord Skipped(const char *before, TOfferedVersion offered, TSkipReason reason) {
    TDeviceRecord device;
    device.Name = QStringLiteral("Velmora Orbel USB HS");
    device.Serial = QStringLiteral("10231");
    device.Before = QString::fromLatin1(before);
    device.Offered = std::move(offered);
    device.Skip = reason;
    return device;
}

// Pairs the offered text with its parsed number, so a case can give a text whose number reads
// differently: "3.5.1F" with build 0x1F is 3.5.31.
TOfferedVersion FromImage(const char *text, int64_t major, int64_t minor, int64_t build) {
    return {text, TVersionNumber{major, minor, build}};
}

// One row of the result table: the run's record, whether and with what version the refreshed list
// showed the device, whether the list was read at all, and the expected result and its words.
struct TResultCase {
    const char *Name;
    TDeviceRecord Device;
    bool Found;
    const char *After;
    bool ListRead;
    TDeviceResult Expected;
    const char *Words;
};

// Takes the record by value and applies one change, so a case can adjust a base record inside the
// table's initializer. The captureless lambdas below convert to this function pointer.
TDeviceRecord With(TDeviceRecord device, void (*change)(TDeviceRecord &)) {
    change(device);
    return device;
}

// Both offers have the same number, so each must verify against a device that reports 3.5.31. Only
// the shown text differs.
const TOfferedVersion Hex351F = FromImage("3.5.1F", 3, 5, 0x1F);
const TOfferedVersion Dec3531 = FromImage("3.5.31", 3, 5, 31);

} // namespace

// Each case sets a record, the version the list shows and whether the list was read, then expects
// one result and the words shown for it.
TEST(Verification, DecidesEachResultFromTheRunAndTheRefreshedList) {
    // The folder matters: a "pcie" device still on its old version gives AfterPowerCycle, while a
    // "currentdir" device gives DidNotTake. 0.0.0 after programming gives VersionUnreadable. A
    // nonzero status gives Failed, and any error text follows a colon. Failed also wins over a
    // list that could not be read.
    const std::vector<TResultCase> cases = {
        {"hexadecimal offer taken", Programmed("3.4.12", Hex351F, "currentdir"), true, "3.5.31",
         true, TDeviceResult::Updated, "updated"},
        {"decimal offer taken", Programmed("3.4.12", Dec3531, "morbel"), true, "3.5.31", true,
         TDeviceResult::Updated, "updated"},
        // "3.5.31" read as hexadecimal would be 3.5.49: the numbers, not the texts, compare.
        {"hexadecimal offer not the decimal text", Programmed("3.4.12", Hex351F, "currentdir"),
         true, "3.5.49", true, TDeviceResult::UpdatedOther,
         "updated, but not to the version offered (3.5.1F)"},
        {"no offer in the list, version changed", Programmed("2.6.250", {}, "pcie"), true,
         "2.7.267", true, TDeviceResult::Updated, "updated"},
        {"success but the old version", Programmed("3.4.12", Hex351F, "currentdir"), true, "3.4.12",
         true, TDeviceResult::DidNotTake, "did not take (3.5.1F offered)"},
        {"no offer, success, the old version", Programmed("3.4.12", {}, "dune"), true, "3.4.12",
         true, TDeviceResult::DidNotTake, "did not take (none offered)"},
        {"pcie card still on the old version", Programmed("2.6.250", Hex351F, "pcie"), true,
         "2.6.250", true, TDeviceResult::AfterPowerCycle, "takes effect after a power cycle"},
        {"pcie card already on the new one", Programmed("2.6.250", Dec3531, "pcie"), true, "3.5.31",
         true, TDeviceResult::Updated, "updated"},
        {"version unreadable after", Programmed("0.0.0", Hex351F, "currentdir"), true, "0.0.0",
         true, TDeviceResult::VersionUnreadable,
         "programmed, but its firmware version cannot be read"},
        {"library status", Programmed("3.4.12", Hex351F, "currentdir", -42), true, "3.4.12", true,
         TDeviceResult::Failed, "failed (status -42)"},
        {"library status with the library's last line",
         With(Programmed("4.1.9", Dec3531, "morbel", -9),
              [](TDeviceRecord &d) { d.Error = QStringLiteral("No firmware image fits card 7"); }),
         true, "4.1.9", true, TDeviceResult::Failed,
         "failed (status -9): No firmware image fits card 7"},
        {"a call that never returned",
         With(Programmed("3.4.12", Hex351F, "currentdir"),
              [](TDeviceRecord &d) {
                  // Programmed is false here, yet NoReturn and the error still make the result
                  // Failed rather than NotProgrammed.
                  d.Programmed = false;
                  d.NoReturn = true;
                  d.Error = QStringLiteral("the flash library crashed (SIGSEGV)");
              }),
         true, "3.4.12", true, TDeviceResult::Failed,
         "failed: the flash library crashed (SIGSEGV)"},
        {"error in its step",
         With(Programmed("3.4.12", Hex351F, "currentdir"),
              [](TDeviceRecord &d) { d.Error = QStringLiteral("cannot enter pcie"); }),
         true, "3.4.12", true, TDeviceResult::Failed, "failed: cannot enter pcie"},
        {"skipped after an earlier failure",
         With(Programmed("3.4.12", Hex351F, "currentdir"),
              [](TDeviceRecord &d) {
                  // With no error, clearing Programmed and flagging the earlier failure gives
                  // NotProgrammed, even though the list still shows the old version.
                  d.Programmed = false;
                  d.SkippedAfterFailure = true;
              }),
         true, "3.4.12", true, TDeviceResult::NotProgrammed,
         "not programmed because an earlier device failed"},
        {"no set fits, also after a failure",
         With(Programmed("1.9.3", {}, ""),
              [](TDeviceRecord &d) {
                  // NoFirmware takes precedence over SkippedAfterFailure: the result is
                  // NoFirmware, not NotProgrammed.
                  d.Programmed = false;
                  d.NoFirmware = true;
                  d.SkippedAfterFailure = true;
              }),
         true, "1.9.3", true, TDeviceResult::NoFirmware, "no firmware in this package"},
        {"programmed, gone after the restart", Programmed("3.4.12", Hex351F, "currentdir"), false,
         "", true, TDeviceResult::NotFound, "not found after the restart"},
        {"list could not be read", Programmed("3.4.12", Hex351F, "currentdir"), false, "", false,
         TDeviceResult::NotVerified,
         "not verified: the device list could not be read after the run"},
        {"failure outranks a missing list", Programmed("3.4.12", Hex351F, "currentdir", 7), false,
         "", false, TDeviceResult::Failed, "failed (status 7)"},
        // A skipped device was never taken by the run: its reason is its result, whatever the
        // list shows afterwards or whether it could be read.
        {"skipped, up to date", Skipped("3.5.31", Hex351F, TSkipReason::UpToDate), true, "3.5.31",
         true, TDeviceResult::Skipped, "already up to date"},
        {"skipped, an older version offered", Skipped("3.6.0", Hex351F, TSkipReason::OlderOffered),
         true, "3.6.0", true, TDeviceResult::Skipped,
         "skipped: the package offers an older version (3.5.1F)"},
        {"skipped, nothing offered", Skipped("1.9.3", {}, TSkipReason::NoFirmware), true, "1.9.3",
         true, TDeviceResult::Skipped, "skipped: no firmware in this package"},
        {"skipped, version unreadable", Skipped("0.0.0", Hex351F, TSkipReason::VersionUnreadable),
         true, "0.0.0", true, TDeviceResult::Skipped,
         "skipped: its firmware version cannot be read"},
        {"skipped, excluded, list unread", Skipped("3.4.12", Hex351F, TSkipReason::Excluded), false,
         "", false, TDeviceResult::Skipped, "skipped: excluded"},
    };
    for (const TResultCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Works on a copy so each case starts from its own record. The copy is then filled in with
        // what the refreshed list would report.
        TDeviceRecord device = c.Device;
        device.Found = c.Found;
        device.After = QString::fromLatin1(c.After);
        // The result is stored on the record before ResultWords reads that same record.
        device.Result = DecideResult(device, c.ListRead);
        EXPECT_EQ(device.Result, c.Expected);
        EXPECT_EQ(ResultWords(device).toStdString(), c.Words);
    }
}

TEST(Verification, FindsEachDeviceBySerialAndNameThenCardAndChannel) {
    // Makes a device going from 1.0.0 to an offered 2.0.0. A listed 2.0.0 then means Updated, and
    // a listed 1.0.0 means DidNotTake.
    const auto checked = [](const char *name, const char *serial, int32_t card, int32_t channel) {
        TDeviceRecord device = Programmed("1.0.0", FromImage("2.0.0", 2, 0, 0), "currentdir");
        device.Name = QString::fromLatin1(name);
        device.Serial = QString::fromLatin1(serial);
        device.Card = card;
        device.Channel = channel;
        return device;
    };
    TRunRecord record;
    // Two equal devices (same name and serial) on cards 4 and 2; one whose serial is gone; one
    // whose name changed.
    record.Devices = {checked("Twin", "7", 4, 5), checked("Twin", "7", 2, 3),
                      checked("Gone", "8", 6, 7), checked("Renamed", "9", 8, 9)};
    // The twins are listed in the opposite order and on other channels, so a match must go by
    // card, not by position or channel. "Other" keeps serial 8 and "Renamed v2" keeps serial 9 and
    // card 8, yet neither answers: name and serial must both agree.
    const std::vector<TListedDevice> list = {
        {QStringLiteral("Twin"), QStringLiteral("7"), 2, 1, QStringLiteral("2.0.0")},
        {QStringLiteral("Twin"), QStringLiteral("7"), 4, 2, QStringLiteral("1.0.0")},
        {QStringLiteral("Other"), QStringLiteral("8"), 6, 7, QStringLiteral("2.0.0")},
        {QStringLiteral("Renamed v2"), QStringLiteral("9"), 8, 9, QStringLiteral("2.0.0")},
    };
    // True says the list was read; the call records that on the run and sets Found, After and
    // Result on each device.
    VerifyRun(record, list, true);
    EXPECT_TRUE(record.ListRead);
    ASSERT_TRUE(record.Devices[0].Found);
    EXPECT_EQ(record.Devices[0].After,
              QStringLiteral("1.0.0")); // card 4, though on another channel
    EXPECT_EQ(record.Devices[0].Result, TDeviceResult::DidNotTake);
    EXPECT_EQ(record.Devices[1].After, QStringLiteral("2.0.0")); // card 2
    EXPECT_EQ(record.Devices[1].Result, TDeviceResult::Updated);
    EXPECT_FALSE(record.Devices[2].Found);
    EXPECT_EQ(record.Devices[2].Result, TDeviceResult::NotFound);
    EXPECT_EQ(record.Devices[3].Result, TDeviceResult::NotFound);
}

// Two identical checked records face one listed entry. The first record claims it, so the second
// has nothing left and is NotFound.
TEST(Verification, AListedDeviceAnswersForOneCheckedDeviceOnly) {
    TDeviceRecord device = Programmed("1.0.0", FromImage("2.0.0", 2, 0, 0), "currentdir");
    TRunRecord record;
    record.Devices = {device, device};
    VerifyRun(record, {{device.Name, device.Serial, 0, 0, QStringLiteral("2.0.0")}}, true);
    EXPECT_EQ(record.Devices[0].Result, TDeviceResult::Updated);
    EXPECT_EQ(record.Devices[1].Result, TDeviceResult::NotFound);
}

// Cards that share a serial number: each checked device is answered by its own card while that
// card is listed; another card answers only where nothing else could claim it.
TEST(Verification, SharedSerialsAreJudgedByTheirOwnCard) {
    struct TCard {
        int32_t Card;
        const char *Firmware;
    };
    struct TCase {
        const char *Name;
        std::vector<int32_t> Checked; // the cards of the checked twins, in run order
        std::vector<TCard> Listed;
        std::vector<TDeviceResult> Expected;
    };
    using R = TDeviceResult;
    // In "both cards listed", card 1 reads 1.0.0 and card 2 reads 2.0.0, whatever the list order.
    // Another card is accepted only when exactly one device and one listed card remain unmatched.
    // With two lost devices, or two candidate cards, the answer is ambiguous and stays NotFound.
    const std::vector<TCase> cases = {
        {"both cards listed", {1, 2}, {{2, "2.0.0"}, {1, "1.0.0"}}, {R::DidNotTake, R::Updated}},
        // The first was unplugged after programming; the second kept its firmware.
        {"first card gone", {1, 2}, {{2, "1.0.0"}}, {R::NotFound, R::DidNotTake}},
        {"second card gone", {1, 2}, {{1, "2.0.0"}}, {R::Updated, R::NotFound}},
        // A lone device whose card number changed in the restart.
        {"one device, renumbered", {1}, {{5, "2.0.0"}}, {R::Updated}},
        // Two devices lost their cards, one came back elsewhere: which one cannot be told.
        {"two lost, one elsewhere", {1, 2}, {{5, "2.0.0"}}, {R::NotFound, R::NotFound}},
        {"one lost, two elsewhere", {1}, {{5, "2.0.0"}, {6, "2.0.0"}}, {R::NotFound}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRunRecord record;
        // All twins share name and serial and differ only in card; the channel is left unset. The
        // list gives channel 0, so only the card can tell them apart.
        for (const int32_t card : c.Checked) {
            TDeviceRecord device = Programmed("1.0.0", FromImage("2.0.0", 2, 0, 0), "currentdir");
            device.Name = QStringLiteral("Twin");
            device.Serial = QStringLiteral("777");
            device.Card = card;
            record.Devices.push_back(device);
        }
        std::vector<TListedDevice> list;
        for (const TCard &listed : c.Listed)
            list.push_back({QStringLiteral("Twin"), QStringLiteral("777"), listed.Card, 0,
                            QString::fromLatin1(listed.Firmware)});
        VerifyRun(record, list, true);
        std::vector<TDeviceResult> results;
        for (const TDeviceRecord &device : record.Devices)
            results.push_back(device.Result);
        EXPECT_EQ(results, c.Expected);
    }
}

// Only a device that runs the version offered, takes it after a power cycle or was left out on
// purpose lets a run succeed; a run with no device never does.
TEST(Verification, OnlyUpdatedAndPowerCyclePendingCountAsSuccess) {
    using R = TDeviceResult;
    // UpdatedOther and DidNotTake fail even though the device answered with a version, as do
    // NotFound and NotVerified.
    const std::vector<std::pair<R, bool>> verdicts = {
        {R::Updated, true},
        {R::AfterPowerCycle, true},
        {R::UpdatedOther, false},
        {R::DidNotTake, false},
        {R::VersionUnreadable, false},
        {R::NotProgrammed, false},
        {R::NoFirmware, false},
        {R::Failed, false},
        {R::NotFound, false},
        {R::NotVerified, false},
        {R::Skipped, true},
    };
    for (const auto &[result, success] : verdicts) {
        SCOPED_TRACE(ResultKey(result).toStdString());
        EXPECT_EQ(CountsAsSuccess(result), success);
        // Pairs each result with one Updated device, so AllVerified's answer depends only on the
        // second result.
        TRunRecord record;
        record.Devices.resize(2);
        record.Devices[0].Result = R::Updated;
        record.Devices[1].Result = result;
        EXPECT_EQ(AllVerified(record), success);
    }
    EXPECT_FALSE(AllVerified(TRunRecord{}));
}

TEST(Summary, OneLinePerDeviceWithNameSerialVersionsAndResult) {
    TRunRecord record;
    TDeviceRecord updated = Programmed("3.4.12", Hex351F, "currentdir");
    updated.Found = true;
    updated.After = QStringLiteral("3.5.31");
    updated.Result = TDeviceResult::Updated;
    // This record sets no After, so its line shows "?" in place of the version after.
    TDeviceRecord gone = Programmed("2.3.7", {}, "dune");
    gone.Name = QStringLiteral("Velmora Leaf Light HS");
    gone.Serial = QStringLiteral("-5");
    gone.Result = TDeviceResult::NotFound;
    record.Devices = {updated, gone};
    // A heading comes first, then one line per device: name, serial, the version before, an arrow
    // (U+2192), the version after and the result words.
    const QStringList expected = {
        QStringLiteral("Summary:"),
        QStringLiteral("Velmora Orbel USB HS, serial 10231: 3.4.12 \u2192 3.5.31, updated"),
        QStringLiteral(
            "Velmora Leaf Light HS, serial -5: 2.3.7 \u2192 ?, not found after the restart")};
    EXPECT_EQ(SummaryLines(record), expected);
    // With no devices the summary is a single line that says so, without a separate heading.
    EXPECT_EQ(SummaryLines(TRunRecord{}),
              QStringList{QStringLiteral("Summary: no device was checked.")});
}

TEST(VersionNumber, ReadsTheDecimalFormOnly) {
    // Only three dot-separated decimal numbers are read, each allowed a leading minus. Hexadecimal
    // digits, a plus, a leading space, a missing or empty part, and a number beyond the 64-bit
    // range are all rejected.
    const std::vector<std::pair<std::string, std::optional<TVersionNumber>>> cases = {
        {"3.5.31", TVersionNumber{3, 5, 31}},
        {"0.0.0", TVersionNumber{0, 0, 0}},
        {"-2.5.31", TVersionNumber{-2, 5, 31}},
        {"65535.65535.65535", TVersionNumber{65535, 65535, 65535}},
        {"3.5.1F", std::nullopt},
        {"3.5", std::nullopt},
        {"3.5.31.", std::nullopt},
        {"3..31", std::nullopt},
        {"+3.5.31", std::nullopt},
        {" 3.5.31", std::nullopt},
        {"-.5.31", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999.1.1", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseDecimalVersion(text), expected);
    }
    // DecimalText writes the minus back, so a negative major survives a round trip through text.
    EXPECT_EQ((TVersionNumber{-2, 5, 31}.DecimalText()), "-2.5.31");
}

TEST(VersionNumber, NewerIsGreaterByMajorThenMinorThenBuild) {
    EXPECT_LT((TVersionNumber{3, 5, 31}), (TVersionNumber{3, 5, 32}));
    EXPECT_LT((TVersionNumber{3, 5, 255}), (TVersionNumber{3, 6, 0}));
    EXPECT_LT((TVersionNumber{3, 99, 99}), (TVersionNumber{4, 0, 0}));
    // Minor 7 beats minor 6, so the build (0x10B, which is 267, against 250) is never reached.
    EXPECT_GT((TVersionNumber{2, 7, 0x10B}), (TVersionNumber{2, 6, 250}));
    // Comparison is by number, so 3.5.0x1F equals 3.5.31. This is why the hexadecimal offer
    // verifies against a 3.5.31 device.
    EXPECT_EQ((TVersionNumber{3, 5, 0x1F}), (TVersionNumber{3, 5, 31}));
}

TEST(SkipReasons, HaveAKeyAndWordsEach) {
    const TOfferedVersion offered = Hex351F;
    QStringList keys;
    // Each of the five reasons needs non-empty words and a key, and the keys must come back in
    // this order. The key of the Skipped result is checked on its own.
    for (const TSkipReason reason :
         {TSkipReason::UpToDate, TSkipReason::OlderOffered, TSkipReason::NoFirmware,
          TSkipReason::VersionUnreadable, TSkipReason::Excluded}) {
        EXPECT_FALSE(SkipReasonWords(reason, offered).isEmpty());
        keys.append(SkipReasonKey(reason));
    }
    EXPECT_EQ(keys, (QStringList{"up_to_date", "older_offered", "no_firmware", "version_unreadable",
                                 "excluded"}));
    EXPECT_EQ(ResultKey(TDeviceResult::Skipped), QStringLiteral("skipped"));
}
