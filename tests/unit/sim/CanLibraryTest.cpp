// The CAN library stand-in reads its channels from the bench.
#include "SimTestSupport.h"

#include "busdrv32.h"

#include <array>
#include <cstring>

namespace {

const char *const LeafPro = "[Leaf Pro]\n"
                            "name=Velmora Leaf Pro HS\n"
                            "driver=qcanl\n"
                            "hardware_type=48\n"
                            "card=3\n"
                            "serial=11234\n"
                            "firmware=2.1.90\n"
                            "ean=0x30006348:0x00000073\n"
                            "hw_revision=2\n";

// Starts at -1 so an output the call never writes shows up as a wrong count. The status is checked
// with a non-fatal expectation, so the count is still returned when the call fails.
int32_t ChannelCount() {
    int32_t count = -1;
    EXPECT_EQ(canGetNumberOfChannels(&count), 0);
    return count;
}

// Pre-filling with '#' makes the comparison with Padded prove that the call wrote every byte of
// the buffer, including the NUL padding after the text.
std::array<char, DeviceTextSize> ReadText(int32_t channel, int32_t item, int32_t &status) {
    std::array<char, DeviceTextSize> text;
    text.fill('#');
    status = canGetChannelData(channel, item, text.data(), text.size());
    return text;
}

// The array starts all zero, and at most DeviceTextSize bytes are copied. A text of DeviceTextSize
// characters or more therefore fills every byte and has no terminator.
std::array<char, DeviceTextSize> Padded(const std::string &text) {
    std::array<char, DeviceTextSize> padded{};
    std::memcpy(padded.data(), text.data(), std::min(text.size(), padded.size()));
    return padded;
}

using TCanLibraryTest = TSimTest;

TEST_F(TCanLibraryTest, ReadsEveryItemOfABenchDevice) {
    WriteBench(LeafPro);
    canInitializeLibrary();
    ASSERT_EQ(ChannelCount(), 1);

    int32_t status = -1;
    // The section has no channels key, so it gives one channel, and its channel on the card is 0.
    EXPECT_EQ(ReadInt(0, ItemHardwareType, &status), 48);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadInt(0, ItemCardNumber, &status), 3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadInt(0, ItemChannelOnCard, &status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadInt(0, ItemSerialNumber, &status), 11234);
    EXPECT_EQ(status, 0);

    // The firmware text 2.1.90 comes back as four 16-bit words: the last field in word 0, the
    // middle one in word 2 and the first in word 3. Word 1 is not checked.
    uint16_t firmware[4] = {};
    EXPECT_EQ(canGetChannelData(0, ItemFirmwareRevision, firmware, sizeof firmware), 0);
    EXPECT_EQ(firmware[0], 90);
    EXPECT_EQ(firmware[2], 1);
    EXPECT_EQ(firmware[3], 2);

    // The ean value is split at the colon into two 32-bit halves, in the order written.
    uint32_t ean[2] = {};
    EXPECT_EQ(canGetChannelData(0, ItemProductNumber, ean, sizeof ean), 0);
    EXPECT_EQ(ean[0], 0x30006348u);
    EXPECT_EQ(ean[1], 0x73u);

    EXPECT_EQ(ReadText(0, ItemDeviceName, status), Padded("Velmora Leaf Pro HS"));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(0, ItemDriverName, status), Padded("qcanl"));
    EXPECT_EQ(status, 0);
}

// This bench uses comments starting with ';' or '#', CRLF line ends, spaces around keys and
// values, mixed-case hex, and values that only fit as unsigned 32 bits.
TEST_F(TCanLibraryTest, ReadsNumbersInEveryWrittenForm) {
    WriteBench("; a comment\r\n"
               "# another\r\n"
               "[Numbers]\r\n"
               "  serial = -1 \r\n"
               "card=0x7fffFFFF\r\n"
               "hardware_type=4294967295\r\n"
               "ean= 0 : -2147483648\r\n"
               "firmware=65535.0.65535\r\n");
    canInitializeLibrary();
    ASSERT_EQ(ChannelCount(), 1);
    // 4294967295 wraps to -1 when read as a 32-bit signed item. 0x7fffFFFF is read
    // case-insensitively as INT32_MAX.
    EXPECT_EQ(ReadInt(0, ItemSerialNumber), -1);
    EXPECT_EQ(ReadInt(0, ItemCardNumber), INT32_MAX);
    EXPECT_EQ(ReadInt(0, ItemHardwareType), -1);
    // Both halves start at 1, so a 0 in the first half proves the call wrote it. The second half
    // shows that -2147483648 lands as 0x80000000.
    uint32_t ean[2] = {1, 1};
    EXPECT_EQ(canGetChannelData(0, ItemProductNumber, ean, sizeof ean), 0);
    EXPECT_EQ(ean[0], 0u);
    EXPECT_EQ(ean[1], 0x80000000u);
    uint16_t firmware[4] = {};
    EXPECT_EQ(canGetChannelData(0, ItemFirmwareRevision, firmware, sizeof firmware), 0);
    EXPECT_EQ(firmware[0], 65535);
    EXPECT_EQ(firmware[2], 0);
    EXPECT_EQ(firmware[3], 65535);
}

// fail_items names item numbers whose reads fail on that channel, and the spaces around an entry
// are tolerated. The second section has no name key.
TEST_F(TCanLibraryTest, FailsTheItemsTheBenchNamesAndTheOnesItLacks) {
    WriteBench("[Faulty]\ndriver=qcany\ncard=1\nfail_items=9, 26 ,4\n"
               "[Nameless]\ndriver=qcanf\ncard=2\n");
    canInitializeLibrary();
    ASSERT_EQ(ChannelCount(), 2);

    uint8_t buffer[DeviceTextSize];
    for (const int32_t item : {ItemFirmwareRevision, ItemDeviceName, ItemHardwareType})
        EXPECT_LT(canGetChannelData(0, item, buffer, sizeof buffer), 0) << "item " << item;
    for (const int32_t item : {ItemCardNumber, ItemSerialNumber, ItemProductNumber, ItemDriverName})
        EXPECT_EQ(canGetChannelData(0, item, buffer, sizeof buffer), 0) << "item " << item;

    // Without a name the name read fails; an item the library does not know fails everywhere.
    EXPECT_LT(canGetChannelData(1, ItemDeviceName, buffer, sizeof buffer), 0);
    // A missing firmware key does not fail the firmware read. An unknown item number fails, and so
    // does a null buffer.
    EXPECT_EQ(canGetChannelData(1, ItemFirmwareRevision, buffer, sizeof buffer), 0);
    EXPECT_LT(canGetChannelData(1, 99, buffer, sizeof buffer), 0);
    EXPECT_LT(canGetChannelData(1, ItemCardNumber, nullptr, 4), 0);
}

// Each case pairs an item with its size in bytes. With a buffer one byte short, the call fails and
// writes nothing, so buffer[0] keeps 0xEE. With the 80-byte buffer, the item's last byte is
// written and the byte after it is not. For example, firmware uses 8 bytes: size 7 fails, and with
// the full buffer buffer[7] changes while buffer[8] stays 0xEE. The texts rely on DeviceTextSize
// being below 80.
TEST_F(TCanLibraryTest, RefusesABufferSmallerThanTheItemAndWritesNoMoreThanTheItem) {
    WriteBench(LeafPro);
    canInitializeLibrary();
    struct TCase {
        int32_t Item;
        uint32_t Size;
    };
    for (const TCase c :
         {TCase{ItemCardNumber, 4}, TCase{ItemFirmwareRevision, 8}, TCase{ItemProductNumber, 8},
          TCase{ItemDeviceName, DeviceTextSize}, TCase{ItemDriverName, DeviceTextSize}}) {
        std::array<uint8_t, 80> buffer;
        buffer.fill(0xEE);
        EXPECT_LT(canGetChannelData(0, c.Item, buffer.data(), c.Size - 1), 0) << c.Item;
        EXPECT_EQ(buffer[0], 0xEE) << c.Item;
        EXPECT_EQ(canGetChannelData(0, c.Item, buffer.data(), buffer.size()), 0) << c.Item;
        EXPECT_NE(buffer[c.Size - 1], 0xEE) << c.Item;
        EXPECT_EQ(buffer[c.Size], 0xEE) << c.Item;
    }
}

// exact ends in one NUL, full fills every byte with no terminator, and longer is cut to
// DeviceTextSize. An empty name= reads as all NULs and succeeds, unlike a section with no name
// key.
TEST_F(TCanLibraryTest, CopiesTextsNulPaddedAndFillsAllBytesWhenLonger) {
    const std::string exact(DeviceTextSize - 1, 'a');
    const std::string full(DeviceTextSize, 'b');
    const std::string longer(DeviceTextSize + 10, 'c');
    WriteBench("[A]\nname=" + exact + "\n[B]\nname=" + full + "\n[C]\nname=" + longer +
               "\ndriver=" + longer + "\n[D]\nname=\n");
    canInitializeLibrary();
    ASSERT_EQ(ChannelCount(), 4);
    int32_t status = -1;
    EXPECT_EQ(ReadText(0, ItemDeviceName, status), Padded(exact));
    EXPECT_EQ(ReadText(1, ItemDeviceName, status), Padded(full));
    EXPECT_EQ(ReadText(2, ItemDeviceName, status), Padded(longer));
    EXPECT_EQ(ReadText(2, ItemDriverName, status), Padded(longer));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadText(3, ItemDeviceName, status), Padded(""));
    EXPECT_EQ(status, 0);
}

// Sections give consecutive channel indexes in file order. A section with channels=N takes N
// indexes with ChannelOnCard 0 to N-1, and all of them share the section's card and serial: 2 + 1
// + 3 = 6 channels. Serials were chosen as card/10 only so the loop can check them.
TEST_F(TCanLibraryTest, NumbersChannelsAcrossTheBenchInAttachOrder) {
    WriteBench("[Two]\ncard=10\nchannels=2\nserial=1\n"
               "[One]\ncard=20\nserial=2\n"
               "[Three]\ncard=30\nchannels=3\nserial=3\n");
    canInitializeLibrary();
    ASSERT_EQ(ChannelCount(), 6);
    const int32_t cards[] = {10, 10, 20, 30, 30, 30};
    const int32_t onCard[] = {0, 1, 0, 0, 1, 2};
    for (int32_t channel = 0; channel < 6; ++channel) {
        EXPECT_EQ(ReadInt(channel, ItemCardNumber), cards[channel]) << channel;
        EXPECT_EQ(ReadInt(channel, ItemChannelOnCard), onCard[channel]) << channel;
        EXPECT_EQ(ReadInt(channel, ItemSerialNumber), cards[channel] / 10) << channel;
    }
    int32_t status = 0;
    // Index 6 is one past the last channel and -1 is negative; both fail.
    ReadInt(6, ItemCardNumber, &status);
    EXPECT_LT(status, 0);
    ReadInt(-1, ItemCardNumber, &status);
    EXPECT_LT(status, 0);
}

TEST_F(TCanLibraryTest, KeepsChannelIndexesAcrossUnloadAndInitialiseInAnyOrder) {
    WriteBench("[A]\ncard=1\nchannels=2\n[B]\ncard=2\n[C]\ncard=3\n");
    // The program's very first call is an unload, and start-up initialises twice in a row.
    EXPECT_EQ(canUnloadLibrary(), 0);
    // Initialising twice must not attach the bench twice: the count stays 4, not 8.
    canInitializeLibrary();
    canInitializeLibrary();
    ASSERT_EQ(ChannelCount(), 4);
    EXPECT_EQ(ReadInt(3, ItemCardNumber), 3);

    canUnloadLibrary();
    canUnloadLibrary();
    // After unloading, the count reads 0, and indexes that were valid before now fail.
    EXPECT_EQ(ChannelCount(), 0);
    int32_t status = 0;
    ReadInt(3, ItemCardNumber, &status);
    EXPECT_LT(status, 0);

    // Initialising again gives the same indexes as before the unload.
    canInitializeLibrary();
    EXPECT_EQ(ChannelCount(), 4);
    EXPECT_EQ(ReadInt(2, ItemCardNumber), 2);
    EXPECT_EQ(ReadInt(3, ItemCardNumber), 3);
}

// The count is written even before any initialisation, so 77 becomes 0. A null pointer fails.
TEST_F(TCanLibraryTest, WritesTheCountOnEveryCall) {
    int32_t count = 77;
    canGetNumberOfChannels(&count);
    EXPECT_EQ(count, 0);
    WriteBench(LeafPro);
    canInitializeLibrary();
    count = 77;
    canGetNumberOfChannels(&count);
    EXPECT_EQ(count, 1);
    EXPECT_LT(canGetNumberOfChannels(nullptr), 0);
}

TEST_F(TCanLibraryTest, SeesBenchEditsAtTheNextInitialisation) {
    WriteBench("[A]\ncard=1\n");
    canInitializeLibrary();
    EXPECT_EQ(ChannelCount(), 1);

    // Editing the bench changes nothing until the library is initialised again.
    WriteBench("[A]\ncard=1\n[B]\ncard=2\n");
    EXPECT_EQ(ChannelCount(), 1);
    canUnloadLibrary();
    canInitializeLibrary();
    EXPECT_EQ(ChannelCount(), 2);
    EXPECT_EQ(ReadInt(1, ItemCardNumber), 2);

    // Without a bench no device is attached, and nothing is reported.
    ::unsetenv("VELMORA_BENCH");
    // With no bench variable, initialising again drops to zero channels and prints nothing. An
    // empty variable also gives zero channels.
    const std::string errors = CaptureStderr([] { canInitializeLibrary(); });
    EXPECT_EQ(ChannelCount(), 0);
    EXPECT_EQ(errors, "");
    ::setenv("VELMORA_BENCH", "", 1);
    canInitializeLibrary();
    EXPECT_EQ(ChannelCount(), 0);
}

TEST_F(TCanLibraryTest, OpensFlashesAndClosesValidChannelsOnly) {
    WriteBench("[A]\ncard=1\nchannels=2\n");
    canInitializeLibrary();
    // Handles are non-negative and distinct per channel. Both LED actions, 1 and 0, succeed on an
    // open handle.
    const int32_t first = canOpenChannel(0, 0);
    const int32_t second = canOpenChannel(1, 0);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    for (const int32_t action : {1, 0})
        EXPECT_EQ(zqFlashLeds(first, action, 300), 0);
    // A second close of the same handle fails, and the closed handle can no longer flash LEDs. The
    // other handle stays usable.
    EXPECT_EQ(canClose(first), 0);
    EXPECT_LT(canClose(first), 0);
    EXPECT_LT(zqFlashLeds(first, 1, 300), 0);
    EXPECT_EQ(zqFlashLeds(second, 1, 300), 0);

    // The bench has two channels, so index 2 is out of range.
    EXPECT_LT(canOpenChannel(2, 0), 0);
    EXPECT_LT(canOpenChannel(-1, 0), 0);

    // Unloading closes every handle.
    canUnloadLibrary();
    // After the unload no channel exists, so opening fails as well.
    EXPECT_LT(zqFlashLeds(second, 1, 300), 0);
    EXPECT_LT(canClose(second), 0);
    EXPECT_LT(canOpenChannel(0, 0), 0);
}

} // namespace
