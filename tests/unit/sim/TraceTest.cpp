// Every call into the stand-ins leaves one line in the trace file.
#include "SimTestSupport.h"

#include "busdrv32.h"
#include "orbel_flash.h"
#include "tamo_flash.h"

#include <regex>
#include <thread>

namespace {

using TTraceTest = TSimTest;

// The bench gives card 1 two channels and lists item 7 under fail_items. Each trace line shows the
// input arguments and the result, but no pointer arguments. Out values appear as name=value only
// when the call returns 0.
TEST_F(TTraceTest, TracesCanCallsWithArgumentsResultsAndOutValues) {
    WriteBench("[A]\nname=A\ncard=1\nchannels=2\nfail_items=7\n");
    canUnloadLibrary();
    canInitializeLibrary();
    int32_t count = 0;
    canGetNumberOfChannels(&count);
    int32_t value = 0;
    // Channel 1 is the second of the two channels, so this call succeeds and returns 0.
    canGetChannelData(1, ItemChannelOnCard, &value, 4);
    // Item 7 is the item named in fail_items, so the trace shows -4 even though channel 0 exists.
    canGetChannelData(0, ItemSerialNumber, &value, 4);
    char text[DeviceTextSize];
    // The trace records the buffer size (65), not the text written into it.
    canGetChannelData(0, ItemDeviceName, text, sizeof text);
    // Channel 5 lies past the two channels on the bench, so the trace shows -3.
    canGetChannelData(5, ItemCardNumber, &value, 4);
    const int32_t handle = canOpenChannel(0, 0);
    zqFlashLeds(handle, 1, 300);
    canClose(handle);
    // A null out pointer makes the call return -1, and the trace line then has no count= part.
    canGetNumberOfChannels(nullptr);

    EXPECT_EQ(TraceLines(), (std::vector<std::string>{
                                "canUnloadLibrary() = 0",
                                "canInitializeLibrary()",
                                "canGetNumberOfChannels() = 0 count=2",
                                "canGetChannelData(1, 6, 4) = 0",
                                "canGetChannelData(0, 7, 4) = -4",
                                "canGetChannelData(0, 26, 65) = 0",
                                "canGetChannelData(5, 5, 4) = -3",
                                "canOpenChannel(0, 0) = 0",
                                "zqFlashLeds(0, 1, 300) = 0",
                                "canClose(0) = 0",
                                "canGetNumberOfChannels() = -1",
                            }));
}

// Card 3 is served through the orbel calls and card 4 through the plain ones. Only the orbel
// printf callback is set, so every printed piece below comes from DoProgramOrbel or
// cleanup_and_reset_orbel. Each piece is traced when it is sent, so it appears before the line of
// the call that printed it.
TEST_F(TTraceTest, TracesFlashCallsAndEveryPrintedPieceWhenItIsSent) {
    WriteBench("[Pro]\ndriver=qcany\ncard=3\nean=810017608:115\nprogram_ms=0\n"
               "[Leaf]\ndriver=qcanl\ncard=4\nean=810017608:115\nhw_revision=2\n");
    WriteFile("dune/tamoflash.ini", "[default]\nProducts=3047e348\n");
    WriteFile("orbelflash.ini", "[default]\nProducts=3047e348\n");
    // The image's version 0x01000002 is what the last programming message shows as 1.0.2.
    WriteImage("fw.img", 115, 810017608, 0x01000002);
    ChangeDirectory(".");

    register_printf_callback_orbel(Printed::Callback);
    register_printf_callback(nullptr);
    uint32_t a = 0, b = 0, c = 0;
    GetEanOrbel("qcany", 3, &a, &b);
    GetEan(4, &a, &b, &c);
    // Card 3 belongs to the qcany driver, so asking the plain GetEan for it returns -7.
    GetEan(3, &a, &b, &c);
    // The backslash path still finds dune/tamoflash.ini, which was written with a slash, so the
    // trace shows 0.
    matchIni("dune\\tamoflash.ini", 810017608, 115, 2);
    // No morbel directory was written, so the trace shows -1.
    matchIniOrbel("morbel\\orbelflash.ini", 810017608, 115);
    SetFilenameOrbel("orbelflash.ini");
    DoProgramOrbel("qcany", 3);
    cleanup_and_reset_orbel("qcany", 3);
    // cleanup_and_reset prints nothing, because register_printf_callback was given null.
    cleanup_and_reset(4);
    SetFilename(nullptr);

    EXPECT_EQ(TraceLines(), (std::vector<std::string>{
                                "register_printf_callback_orbel(callback) = 0",
                                "register_printf_callback(NULL) = 0",
                                "GetEanOrbel(\"qcany\", 3) = 0 a=810017608 b=115",
                                "GetEan(4) = 0 a=810017608 b=115 c=2",
                                "GetEan(3) = -7",
                                "matchIni(\"dune\\\\tamoflash.ini\", 810017608, 115, 2) = 0",
                                "matchIniOrbel(\"morbel\\\\orbelflash.ini\", 810017608, 115) = -1",
                                "SetFilenameOrbel(\"orbelflash.ini\") = 0",
                                "printf(\"Programming card 3 from fw.img\\n\")",
                                "printf(\"Erasing flash...\")",
                                "printf(\" done\\n\")",
                                "printf(\"Writing\")",
                                "printf(\" 10%\")",
                                "printf(\" 20%\")",
                                "printf(\" 30%\")",
                                "printf(\" 40%\")",
                                "printf(\" 50%\")",
                                "printf(\" 60%\")",
                                "printf(\" 70%\")",
                                "printf(\" 80%\")",
                                "printf(\" 90%\")",
                                "printf(\" 100%\\n\")",
                                "printf(\"Verifying...\")",
                                "printf(\" ok\\n\")",
                                "printf(\"Card 3 now runs firmware 1.0.2\\n\")",
                                "DoProgramOrbel(\"qcany\", 3) = 0",
                                "printf(\"Restarting card 3\\n\")",
                                "cleanup_and_reset_orbel(\"qcany\", 3) = 0",
                                "cleanup_and_reset(4) = 0",
                                "SetFilename(NULL) = -1",
                            }));
}

// Quote and backslash get a backslash before them, newline and tab become \n and \t, and every
// other byte outside printable ASCII becomes \x with two lowercase hex digits. High bytes such as
// 0xff are never written raw.
TEST_F(TTraceTest, EscapesTextsTheCWay) {
    matchIniOrbel("a\"b\\c\nd\te\x01\xff", 1, 2);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{
                                "matchIniOrbel(\"a\\\"b\\\\c\\nd\\te\\x01\\xff\", 1, 2) = -1"});
}

// Three threads, each calling a different library, must leave exactly 150 lines. A line torn or
// merged with another would break either the count or the match.
TEST_F(TTraceTest, KeepsLinesWholeWhenSeveralThreadsAndLibrariesCallAtOnce) {
    WriteBench("[Leaf]\ndriver=qcanl\ncard=4\nean=1:2\nhw_revision=3\n"
               "[Pro]\ndriver=qcany\ncard=3\nean=5:6\n");
    canInitializeLibrary();
    // Clearing after canInitializeLibrary keeps its trace line out of the count.
    ClearTrace();
    constexpr int Rounds = 50;
    std::vector<std::thread> threads;
    threads.emplace_back([] {
        for (int i = 0; i < Rounds; ++i) {
            int32_t count = 0;
            canGetNumberOfChannels(&count);
        }
    });
    threads.emplace_back([] {
        for (int i = 0; i < Rounds; ++i) {
            uint32_t a = 0, b = 0, c = 0;
            GetEan(4, &a, &b, &c);
        }
    });
    threads.emplace_back([] {
        for (int i = 0; i < Rounds; ++i) {
            uint32_t a = 0, b = 0;
            GetEanOrbel("qcany", 3, &a, &b);
        }
    });
    for (std::thread &thread : threads)
        thread.join();

    // regex_match must cover the whole line, so a line holding pieces of two calls fails even if
    // each piece is valid.
    const std::regex whole(R"(canGetNumberOfChannels\(\) = 0 count=2|)"
                           R"(GetEan\(4\) = 0 a=1 b=2 c=3|)"
                           R"(GetEanOrbel\("qcany", 3\) = 0 a=5 b=6)");
    const std::vector<std::string> lines = TraceLines();
    EXPECT_EQ(lines.size(), 3u * Rounds);
    for (const std::string &line : lines)
        EXPECT_TRUE(std::regex_match(line, whole)) << line;
}

TEST_F(TTraceTest, WritesNothingWithoutATraceFile) {
    WriteBench("[A]\ncard=1\n");
    ::unsetenv("VELMORA_TRACE");
    canInitializeLibrary();
    EXPECT_TRUE(TraceLines().empty());
}

} // namespace
