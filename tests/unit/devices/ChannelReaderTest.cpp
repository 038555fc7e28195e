/*
 * Checks how CAN channels become device-list rows, against a fake library that logs every call it
 * gets as text. ReadDeviceChannel reads one channel into a TDeviceReading, or gives nothing when
 * the channel makes no row. ReloadAndCountChannels restarts the library and counts its channels.
 * ReadDeviceChannels walks a channel count and hands each row to a callback. The tests check both
 * the readings and the exact order of library calls.
 */
#include "ChannelReader.h"

#include "TFakeCanLibrary.h"
#include "busdrv32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using TChannel = TFakeCanLibrary::TChannel;

struct ChannelReaderTest : testing::Test {
    // Each test gets a fresh fake. Adding devices logs nothing, so the call log holds only what
    // the reader does.
    TFakeCanLibrary Can;
    // A complete device: "Leaf" on driver qcanl, card 3, serial 11234, firmware 2.1.90.
    TChannel &Device(const std::string &driver = "qcanl") {
        // The 54 here and the expected ImageIndex of 2 agree with the icon table's entry for
        // hardware type 54. Product 0x30001234 is not an excluded number, so this default device
        // makes a row.
        TChannel &channel = Can.AddDevice("Leaf", driver, 3, 11234, 54, 0x30001234, 0x73);
        TFakeCanLibrary::SetFirmware(channel, 2, 1, 90);
        return channel;
    }
};

} // namespace

TEST_F(ChannelReaderTest, ReadsACompleteDeviceInTheGivenOrder) {
    Device();
    const auto row = ReadDeviceChannel(Can, 0);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Caption, "Leaf");
    EXPECT_EQ(row->CardText(), "3");
    EXPECT_EQ(row->SerialText(), "11234");
    EXPECT_EQ(row->FirmwareVersion, "2.1.90");
    EXPECT_EQ(row->Driver, "qcanl");
    EXPECT_EQ(row->ImageIndex, 2);
    EXPECT_TRUE(row->ProductNumberRead);
    EXPECT_EQ(row->ProductLow, 0x30001234u);
    EXPECT_EQ(row->ProductHigh, 0x73u);
    EXPECT_EQ(row->Channel, 0);
    // Each call reads as (channel, item, buffer size). Item 6, the channel-on-card, comes first,
    // so a later channel of a device costs only one read. The other entries show the 4-, 8- and
    // 65-byte buffers the reader passes.
    EXPECT_EQ(Can.Calls(), (std::vector<std::string>{
                               "canGetChannelData(0, 6, 4)", "canGetChannelData(0, 4, 4)",
                               "canGetChannelData(0, 11, 8)", "canGetChannelData(0, 27, 65)",
                               "canGetChannelData(0, 5, 4)", "canGetChannelData(0, 7, 4)",
                               "canGetChannelData(0, 26, 65)", "canGetChannelData(0, 9, 8)"}));
}

// Channel 0 reports channel-on-card 1 and channel 1 reports 0. Only channel 1 makes a row, and the
// row keeps the library's index 1, not the on-card one.
TEST_F(ChannelReaderTest, AMultiChannelDeviceMakesOneRowFromItsFirstChannel) {
    TChannel &second = Device();
    TFakeCanLibrary::SetInt(second, ItemChannelOnCard, 1);
    TChannel &first = Device();
    TFakeCanLibrary::SetInt(first, ItemChannelOnCard, 0);

    EXPECT_FALSE(ReadDeviceChannel(Can, 0));
    // A channel that is not the device's first is left after its first read.
    EXPECT_EQ(Can.Calls(), std::vector<std::string>{"canGetChannelData(0, 6, 4)"});
    const auto row = ReadDeviceChannel(Can, 1);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Channel, 1);
}

// One case of the rules that decide whether a channel makes a row, and what the row shows.
struct TChannelCase {
    const char *Name;
    // Applied to a freshly built complete device, so each case differs from the default only in
    // what it changes.
    std::function<void(TChannel &)> Change;
    // Nothing: the channel makes no row.
    std::optional<std::function<void(const TDeviceReading &)>> Check;
};

TEST_F(ChannelReaderTest, ChannelRules) {
    const auto noRow = std::nullopt;
    // Removing an item from the fake channel is what makes the reader's read of that item fail.
    const auto fails = [](int32_t item) { return [item](TChannel &c) { c.Items.erase(item); }; };
    const auto driver = [](std::string text) {
        return [text](TChannel &c) { TFakeCanLibrary::SetText(c, ItemDriverName, text); };
    };
    const auto driverIs = [](const char *token) {
        return [token](const TDeviceReading &row) { EXPECT_EQ(row.Driver, token); };
    };
    const auto product = [](uint32_t low, uint32_t high) {
        return
            [low, high](TChannel &c) { TFakeCanLibrary::SetPair(c, ItemProductNumber, low, high); };
    };
    // Applies two changes in order, for rules that only show when some other read also fails.
    const auto both = [](auto first, auto second) {
        return [first, second](TChannel &c) {
            first(c);
            second(c);
        };
    };
    // Sixty-five bytes with no NUL fill the whole buffer, so the caption has to stop at the
    // buffer's end.
    const std::string fullName(65, 'N');

    // Driver tokens are matched only at the start of the name. qcanyr counts only in lower case,
    // so QCANYR and qcanyR fall back to the case-blind qcany. Card and serial show as signed
    // decimals, e.g. INT32_MIN + 1 gives "-2147483647". Firmware words show as unsigned, so 65535
    // stays 65535.
    const TChannelCase cases[] = {
        {"item 6 read fails", fails(ItemChannelOnCard), noRow},
        {"item 6 is 1", [](TChannel &c) { TFakeCanLibrary::SetInt(c, ItemChannelOnCard, 1); },
         noRow},
        {"item 6 is -1", [](TChannel &c) { TFakeCanLibrary::SetInt(c, ItemChannelOnCard, -1); },
         noRow},
        // Excluded product numbers; the high half is not looked at.
        {"excluded 0x30005679", product(0x30005679, 0x73), noRow},
        {"excluded 0x30006348", product(0x30006348, 0), noRow},
        {"excluded, any high half", product(0x30006348, 0xFFFFFFFF), noRow},
        {"excluded product, item 4 fails", both(product(0x30005679, 0x73), fails(ItemHardwareType)),
         [](const TDeviceReading &row) {
             // An excluded product number drops the channel only when the hardware type was read
             // as well. With item 4 failing, the row is kept and still shows 0x30005679.
             EXPECT_FALSE(row.HardwareTypeRead);
             EXPECT_EQ(row.ImageIndex, 0);
             EXPECT_EQ(row.ProductLow, 0x30005679u);
         }},
        {"excluded product, item 11 fails",
         both(product(0x30005679, 0x73), fails(ItemProductNumber)),
         [](const TDeviceReading &row) {
             // With item 11 failing, the number reads as 0:0, which is not excluded, so the row
             // stays.
             EXPECT_FALSE(row.ProductNumberRead);
             EXPECT_EQ(row.ProductLow, 0u);
             EXPECT_EQ(row.ProductHigh, 0u);
             EXPECT_EQ(row.ImageIndex, 2);
         }},
        {"a neighbour of an excluded number", product(0x3000567A, 0x73),
         [](const TDeviceReading &row) { EXPECT_EQ(row.ProductLow, 0x3000567Au); }},
        // Driver tokens.
        {"qcanyr", driver("qcanyr"), driverIs("qcanyr")},
        {"qcanyr and more", driver("qcanyr_pro"), driverIs("qcanyr")},
        {"QCANYR is qcany", driver("QCANYR"), driverIs("qcany")},
        {"qcanyR is qcany", driver("qcanyR"), driverIs("qcany")},
        {"qcany", driver("qcany"), driverIs("qcany")},
        {"QcAnY and more", driver("QcAnY2"), driverIs("qcany")},
        {"qcanf", driver("qcanf"), driverIs("qcanf")},
        {"QCANF", driver("QCANF"), driverIs("qcanf")},
        {"qcanl", driver("qcanl"), driverIs("qcanl")},
        {"qcanlin", driver("qcanlin"), driverIs("qcanl")},
        {"65-byte driver without NUL", driver("qcanl" + std::string(60, 'x')), driverIs("qcanl")},
        {"unknown driver", driver("qcanx"), noRow},
        {"driver shorter than a token", driver("qcan"), noRow},
        {"empty driver", driver(""), noRow},
        {"token not at the start", driver("xqcanl"), noRow},
        {"driver read fails", fails(ItemDriverName), noRow},
        // Card and serial must both be read.
        {"card read fails", fails(ItemCardNumber), noRow},
        {"serial read fails", fails(ItemSerialNumber), noRow},
        {"negative serial",
         [](TChannel &c) { TFakeCanLibrary::SetInt(c, ItemSerialNumber, INT32_MIN + 1); },
         [](const TDeviceReading &row) { EXPECT_EQ(row.SerialText(), "-2147483647"); }},
        {"negative card", [](TChannel &c) { TFakeCanLibrary::SetInt(c, ItemCardNumber, -7); },
         [](const TDeviceReading &row) { EXPECT_EQ(row.CardText(), "-7"); }},
        // Defaults for the name and the firmware revision.
        {"name read fails", fails(ItemDeviceName),
         [](const TDeviceReading &row) { EXPECT_EQ(row.Caption, "Unknown"); }},
        {"name of 65 bytes without NUL",
         [&](TChannel &c) {
             c.Items[ItemDeviceName] = std::vector<uint8_t>(fullName.begin(), fullName.end());
         },
         [&](const TDeviceReading &row) {
             EXPECT_EQ(row.Caption, QString::fromStdString(fullName));
         }},
        {"name ends at its first NUL",
         [](TChannel &c) {
             // The explicit length keeps the embedded NUL in the fake's bytes, so the caption
             // shows only "Leaf".
             TFakeCanLibrary::SetText(c, ItemDeviceName, std::string("Leaf\0Pro", 8));
         },
         [](const TDeviceReading &row) { EXPECT_EQ(row.Caption, "Leaf"); }},
        {"firmware read fails", fails(ItemFirmwareRevision),
         [](const TDeviceReading &row) { EXPECT_EQ(row.FirmwareVersion, "0.0.0"); }},
        {"firmware words are unsigned",
         [](TChannel &c) { TFakeCanLibrary::SetFirmware(c, 65535, 32768, 40000); },
         [](const TDeviceReading &row) { EXPECT_EQ(row.FirmwareVersion, "65535.32768.40000"); }},
        // Icons.
        {"hardware type 52", [](TChannel &c) { TFakeCanLibrary::SetInt(c, ItemHardwareType, 52); },
         [](const TDeviceReading &row) { EXPECT_EQ(row.ImageIndex, 0); }},
        {"hardware type 88", [](TChannel &c) { TFakeCanLibrary::SetInt(c, ItemHardwareType, 88); },
         [](const TDeviceReading &row) { EXPECT_EQ(row.ImageIndex, 9); }},
        {"hardware type read fails", fails(ItemHardwareType),
         [](const TDeviceReading &row) { EXPECT_EQ(row.ImageIndex, 0); }},
    };

    for (const TChannelCase &testCase : cases) {
        SCOPED_TRACE(testCase.Name);
        // Clearing puts the new device back at index 0, so every case reads channel 0.
        Can.Channels.clear();
        testCase.Change(Device());
        const auto row = ReadDeviceChannel(Can, 0);
        // A wrong row presence ends the whole test here, skipping the later cases. The trace names
        // the case that failed.
        ASSERT_EQ(row.has_value(), testCase.Check.has_value());
        if (row)
            (*testCase.Check)(*row);
    }
}

// The log ending with item 7 shows two things: the reader goes on to the second identity read
// after the card read fails, and it reads nothing after that.
TEST_F(ChannelReaderTest, ReadsBothIdentityItemsEvenWhenTheCardFails) {
    Device().Items.erase(ItemCardNumber);
    EXPECT_FALSE(ReadDeviceChannel(Can, 0));
    const auto calls = Can.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "canGetChannelData(0, 7, 4)");
}

// Unloading comes before initialising. The library's count is passed through as it is, so a
// negative value such as -3 reaches the caller unchanged.
TEST_F(ChannelReaderTest, ReloadingUnloadsInitialisesAndCounts) {
    Device();
    Device();
    EXPECT_EQ(ReloadAndCountChannels(Can), 2);
    EXPECT_EQ(Can.Calls(), (std::vector<std::string>{"canUnloadLibrary()", "canInitializeLibrary()",
                                                     "canGetNumberOfChannels()"}));
    Can.CountOverride = -3;
    EXPECT_EQ(ReloadAndCountChannels(Can), -3);
}

// The list in channel order, each row handed on before the next channel is read, so that a
// row's set lookup happens between its channel's reads and the next channel's.
TEST(ReadDeviceChannels, HandsEachRowOnBeforeTheNextChannelIsRead) {
    TFakeCanLibrary can;
    can.AddDevice("A", "qcanl", 1, 100);
    // A bare channel with channel-on-card 1, so it makes no row and B lands on channel 2.
    TFakeCanLibrary::SetInt(can.AddChannel(), ItemChannelOnCard, 1); // no row
    can.AddDevice("B", "qcany", 2, 200);
    std::vector<std::string> seen;
    ReadDeviceChannels(can, 3, [&](const TDeviceReading &reading) {
        seen.push_back(reading.Caption.toStdString() + "@" + std::to_string(reading.Channel));
        // Logging into the fake's own call log puts each callback on the same timeline as the
        // library calls, so the two can be ordered.
        can.Log.Add("row " + reading.Caption.toStdString());
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"A@0", "B@2"}));
    // The first row came before any read of channel 1.
    const std::vector<std::string> calls = can.Calls();
    const auto firstRow = std::find(calls.begin(), calls.end(), "row A");
    const auto channelOne = std::find(calls.begin(), calls.end(), "canGetChannelData(1, 6, 4)");
    ASSERT_NE(firstRow, calls.end());
    ASSERT_NE(channelOne, calls.end());
    EXPECT_LT(firstRow, channelOne);
    EXPECT_EQ(calls.back(), "row B");
}

// For 0 and -1 the callback never runs and the library is never called, not even for channel 0.
TEST(ReadDeviceChannels, ACountOfZeroOrLessReadsNothing) {
    TFakeCanLibrary can;
    can.AddDevice("A", "qcanl", 1, 100);
    for (const int32_t count : {0, -1}) {
        int rows = 0;
        ReadDeviceChannels(can, count, [&](const TDeviceReading &) { ++rows; });
        EXPECT_EQ(rows, 0);
    }
    EXPECT_TRUE(can.Calls().empty());
}
