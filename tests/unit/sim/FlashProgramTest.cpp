// Programming through the flash library stand-ins: progress through the callback, the new
// firmware written back into the bench, and the failures that leave the bench alone.
#include "SimTestSupport.h"

#include "busdrv32.h"
#include "orbel_flash.h"
#include "tamo_flash.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

// The trailing spaces after the firmware value vanish when programming rewrites that line.
// program_ms sets how long programming takes, and the second section has none.
const std::string DeskBench = "; The devices on my desk\n"
                              "[Leaf Pro]\n"
                              "name=Velmora Leaf Pro HS\n"
                              "driver=qcanl\n"
                              "card=3\n"
                              "firmware=2.1.90   \n"
                              "ean=0x30006348:0x00000073\n"
                              "hw_revision=2\n"
                              "program_ms=24\n"
                              "\n"
                              "# second device\n"
                              "[Pro]\n"
                              "driver=qcany\n"
                              "card=5\n"
                              "firmware=1.0.0\n"
                              "ean=0x30006348:0x00000073\n";

// Version 2.2.256 in the header's layout.
constexpr uint32_t NewVersion = 0x02020100;

// Runs the programming call on a worker thread, as the program does.
template <typename TCall> int32_t OnWorker(TCall call) {
    // The sentinel shows a call that never stored a status. Joining before the return keeps the
    // captured reference valid and makes the worker's write visible.
    int32_t status = 12345;
    std::thread worker([&] { status = call(); });
    worker.join();
    return status;
}

class TFlashProgramTest : public TSimTest {
protected:
    // Every test gets a set that accepts the product, an image for a different product, the
    // fitting fw.img, and a file too short to be an image. The programming message naming fw.img
    // shows that the other two were passed over.
    void SetUp() override {
        TSimTest::SetUp();
        WriteFile("dune/tamoflash.ini", "[default]\nProducts=30006348\n");
        WriteImage("dune/a_other.img", 0x73, 0x30006349, 0x09090909);
        WriteImage("dune/fw.img", 0x73, 0x30006348, NewVersion);
        WriteFile("dune/tiny.img", "too short");
    }
};

TEST_F(TFlashProgramTest, PrintsProgressInPiecesAndWritesTheNewFirmwareBack) {
    WriteBench(DeskBench);
    register_printf_callback(Printed::Callback);
    ChangeDirectory("dune");
    ASSERT_EQ(SetFilename("tamoflash.ini"), 0);

    EXPECT_EQ(OnWorker([] { return DoProgram(3); }), 0);

    // The write step sends each ten-percent mark as a separate piece, and only the last piece ends
    // the line.
    const std::vector<std::string> expected = {"Programming card 3 from fw.img\n",
                                               "Erasing flash...",
                                               " done\n",
                                               "Writing",
                                               " 10%",
                                               " 20%",
                                               " 30%",
                                               " 40%",
                                               " 50%",
                                               " 60%",
                                               " 70%",
                                               " 80%",
                                               " 90%",
                                               " 100%\n",
                                               "Verifying...",
                                               " ok\n",
                                               "Card 3 now runs firmware 2.2.256\n"};
    EXPECT_EQ(Printed::Pieces(), expected);

    // Only the firmware line differs afterwards, and its trailing spaces are gone. 18 is the
    // length of the old line with those spaces.
    std::string bench = DeskBench;
    bench.replace(bench.find("firmware=2.1.90   "), 18, "firmware=2.2.256");
    EXPECT_EQ(ReadBench(), bench);

    // A later refresh shows the new firmware.
    canInitializeLibrary();
    uint16_t firmware[4] = {};
    ASSERT_EQ(canGetChannelData(0, ItemFirmwareRevision, firmware, sizeof firmware), 0);
    EXPECT_EQ(firmware[0], 256);
    EXPECT_EQ(firmware[2], 2);
    EXPECT_EQ(firmware[3], 2);
}

TEST_F(TFlashProgramTest, AddsAFirmwareLineToASectionWithoutOne) {
    // The new line goes after the section's last key, before the blank line and the comment that
    // follow, with the file's own CRLF ending. The image version 0x01020003 appears as 1.2.3. The
    // last section has no final line end and must stay so.
    const std::string before = "[Leaf]\r\ndriver=qcanl\r\ncard=3\r\n"
                               "[Pro]\r\n"
                               "driver=qcany\r\n"
                               "card=5\r\n"
                               "ean=0x30006348:0x73\r\n"
                               "program_ms=0\r\n"
                               "\r\n"
                               "; next device\r\n"
                               "[Other]\r\n"
                               "driver=qcany\r\n"
                               "card=6";
    WriteBench(before);
    WriteFile("morbel/orbelflash.ini", "[default]\nProducts=30006348\n");
    WriteImage("morbel/new.img", 0x73, 0x30006348, 0x01020003);
    ChangeDirectory("morbel");
    ASSERT_EQ(SetFilenameOrbel("orbelflash.ini"), 0);

    EXPECT_EQ(OnWorker([] { return DoProgramOrbel("qcany", 5); }), 0);

    std::string after = before;
    after.insert(after.find("\r\n\r\n; next") + 2, "firmware=1.2.3\r\n");
    EXPECT_EQ(ReadBench(), after);
}

TEST_F(TFlashProgramTest, ProgramsWithoutACallbackAndWithARelativeBenchPath) {
    WriteBench(DeskBench);
    // The bench path is given relative to the start directory. Programming still finds the bench
    // after the current directory moves into dune.
    const std::string relative = std::filesystem::relative(BenchPath(), StartDirectory).string();
    ::setenv("VELMORA_BENCH", relative.c_str(), 1);
    ChangeDirectory("dune");
    ASSERT_EQ(SetFilename("tamoflash.ini"), 0);

    EXPECT_EQ(OnWorker([] { return DoProgram(3); }), 0);

    EXPECT_NE(ReadBench().find("firmware=2.2.256\n"), std::string::npos);
    // With no callback registered, programming succeeds and nothing is recorded.
    EXPECT_TRUE(Printed::Pieces().empty());
}

TEST_F(TFlashProgramTest, TakesTheDevicesProgrammingTime) {
    std::string bench = DeskBench;
    // The program_ms value is raised to 120, and 13 is the length of the old line. The call runs
    // on the test thread and must take at least that long.
    bench.replace(bench.find("program_ms=24"), 13, "program_ms=120");
    WriteBench(bench);
    ChangeDirectory("dune");
    SetFilename("tamoflash.ini");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(DoProgram(3), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
}

// One failure scenario: the bench to install, the set file to select, and whether to delete
// fw.img. It also holds the pieces expected through the callback and the expected status.
struct TFailureCase {
    const char *Title;
    std::string Bench;
    const char *SetName; // nullptr: no set selected
    bool RemoveImage;
    std::vector<std::string> Printed;
    int32_t Status; // 0: any failure status
};

TEST_F(TFlashProgramTest, ReportsWhyItCannotProgramAndLeavesTheBenchAlone) {
    // failing swaps the hw_revision line for program_status=-42, so programming fails after the
    // erase with that status. gone renumbers card 3 as 4, so card 3 is not attached.
    std::string failing = DeskBench;
    failing.replace(failing.find("hw_revision=2"), 13, "program_status=-42");
    std::string gone = DeskBench;
    gone.replace(gone.find("card=3"), 6, "card=4");

    const std::vector<TFailureCase> cases = {
        {"no set selected",
         DeskBench,
         nullptr,
         false,
         {"No firmware set selected for card 3\n"},
         0},
        {"set file missing",
         DeskBench,
         "missing.ini",
         false,
         {"No firmware set selected for card 3\n"},
         0},
        {"no fitting image",
         DeskBench,
         "tamoflash.ini",
         true,
         {"No firmware image in " + Path("dune") +
          " fits card 3 (product 0x30006348:0x00000073)\n"},
         0},
        {"device gone",
         gone,
         "tamoflash.ini",
         false,
         {"Cannot program card 3: it is not attached\n"},
         0},
        {"programming fails",
         failing,
         "tamoflash.ini",
         false,
         {"Programming card 3 from fw.img\n", "Erasing flash...", " failed\n",
          "Programming card 3 failed with status -42\n"},
         -42},
    };
    register_printf_callback(Printed::Callback);
    for (const TFailureCase &c : cases) {
        SCOPED_TRACE(c.Title);
        WriteBench(c.Bench);
        // fw.img is written again on each pass because one case deletes it.
        WriteImage("dune/fw.img", 0x73, 0x30006348, NewVersion);
        if (c.RemoveImage)
            std::filesystem::remove(Path("dune/fw.img"));
        ChangeDirectory("dune");
        // A null name clears any earlier selection for the first case. A name whose file is
        // missing leaves no set selected, as the second case expects.
        SetFilename(c.SetName);
        Printed::Clear();

        const int32_t status = OnWorker([] { return DoProgram(3); });

        if (c.Status != 0)
            EXPECT_EQ(status, c.Status);
        else
            EXPECT_NE(status, 0);
        EXPECT_EQ(Printed::Pieces(), c.Printed);
        // Every failure must leave the bench byte for byte as it was written.
        EXPECT_EQ(ReadBench(), c.Bench);
        std::filesystem::current_path(StartDirectory);
    }
}

TEST_F(TFlashProgramTest, ProgramsOnlyDevicesOfItsOwnPlatform) {
    WriteBench(DeskBench);
    register_printf_callback_orbel(Printed::Callback);
    ChangeDirectory("dune");
    SetFilenameOrbel("tamoflash.ini");
    // Card 3 is on the other platform, so programming it through this library reports it as not
    // attached and leaves the bench unchanged.
    EXPECT_NE(DoProgramOrbel("qcany", 3), 0);
    EXPECT_EQ(Printed::Pieces(),
              std::vector<std::string>{"Cannot program card 3: it is not attached\n"});
    EXPECT_EQ(ReadBench(), DeskBench);
}

} // namespace
