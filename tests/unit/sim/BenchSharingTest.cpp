// One bench shared by several processes and read by identification calls: write-backs of
// concurrent processes all arrive, a change to the file is seen at the next call, and a faulty
// bench is reported once for each change, in one line that control bytes cannot break.
#include "SimTestSupport.h"

#include "busdrv32.h"
#include "orbel_flash.h"
#include "tamo_flash.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int BenchDevices = 200;
// Version 3.4.5 in the header's layout.
constexpr uint32_t NewVersion = 0x03040005;

// Devices alternate between the two flash libraries; every one fits the image of its set.
std::string SharedBench() {
    std::string bench;
    for (int card = 0; card < BenchDevices; ++card)
        bench += "[Device " + std::to_string(card) +
                 "]\ndriver=" + (card % 2 == 0 ? "qcanl" : "qcany") +
                 "\ncard=" + std::to_string(card) +
                 "\nfirmware=1.0.0\nean=0x30006348:0x73\nprogram_ms=0\n";
    return bench;
}

// Forks a process that programs the cards from first on in steps of two; its exit status is
// the number of calls that failed.
pid_t ProgramEverySecondCard(int first) {
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    int failed = 0;
    for (int card = first; card < BenchDevices; card += 2) {
        const int32_t status = card % 2 == 0 ? DoProgram(card) : DoProgramOrbel("qcany", card);
        failed += status != 0;
    }
    ::_exit(failed > 100 ? 100 : failed);
}

int ExitStatus(pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

int32_t ChannelCount() {
    int32_t count = -1;
    canGetNumberOfChannels(&count);
    return count;
}

using TBenchSharingTest = TSimTest;

TEST_F(TBenchSharingTest, TwoProcessesProgrammingAlternateDevicesLoseNothing) {
    WriteBench(SharedBench());
    WriteFile("set/tamoflash.ini", "[default]\nProducts=30006348\n");
    WriteFile("set/orbelflash.ini", "[default]\nProducts=30006348\n");
    WriteImage("set/fw.img", 0x73, 0x30006348, NewVersion);
    ChangeDirectory("set");
    ASSERT_EQ(SetFilename("tamoflash.ini"), 0);
    ASSERT_EQ(SetFilenameOrbel("orbelflash.ini"), 0);

    // Each process programs both platforms, so the two interleave over the whole bench.
    const pid_t evenCards = ProgramEverySecondCard(0);
    const pid_t oddCards = ProgramEverySecondCard(1);
    ASSERT_GT(evenCards, 0);
    ASSERT_GT(oddCards, 0);
    EXPECT_EQ(ExitStatus(evenCards), 0);
    EXPECT_EQ(ExitStatus(oddCards), 0);

    const std::string bench = ReadBench();
    size_t updated = 0;
    for (size_t at = bench.find("firmware=3.4.5\n"); at != bench.npos;
         at = bench.find("firmware=3.4.5\n", at + 1))
        ++updated;
    EXPECT_EQ(updated, size_t(BenchDevices));
    EXPECT_EQ(bench.find("firmware=1.0.0"), bench.npos);
    canInitializeLibrary();
    EXPECT_EQ(ChannelCount(), BenchDevices);
}

TEST_F(TBenchSharingTest, IdentificationSeesAChangedBenchAtOnce) {
    // Each edit keeps the file's size and follows the one before within the same clock tick,
    // so only the text tells them apart.
    uint32_t a = 0, b = 0, c = 0;
    for (const char *ean : {"0x30000001", "0x30000002", "0x30000003"}) {
        WriteBench(std::string("[A]\ndriver=qcanl\ncard=4\nean=") + ean + ":0x73\n");
        ASSERT_EQ(GetEan(4, &a, &b, &c), 0) << ean;
        EXPECT_EQ(a, std::stoul(ean, nullptr, 16)) << ean;
    }
    // A device moved to another card is found under the new one only.
    WriteBench("[A]\ndriver=qcanl\ncard=5\nean=0x30000003:0x73\n");
    EXPECT_NE(GetEan(4, &a, &b, &c), 0);
    EXPECT_EQ(GetEan(5, &a, &b, &c), 0);
    // The first device with a card number counts, as it always did.
    WriteBench("[A]\ndriver=qcanl\ncard=5\nean=0x31:0\n[B]\ndriver=qcanl\ncard=5\nean=0x32:0\n");
    EXPECT_EQ(GetEan(5, &a, &b, &c), 0);
    EXPECT_EQ(a, 0x31u);
}

TEST_F(TBenchSharingTest, AFaultIsReportedOnceForEachChange) {
    WriteBench("[A]\ncard=1\nbogus=1\n");
    const std::string expected = "velmora bench: " + BenchPath() + ":3: unknown key \"bogus\"\n";
    EXPECT_EQ(CaptureStderr([] {
                  canUnloadLibrary();
                  canInitializeLibrary();
                  // Start-up initialises twice; a refresh unloads and initialises again.
                  canInitializeLibrary();
                  canUnloadLibrary();
                  canInitializeLibrary();
              }),
              expected);
    // The same fault again after an edit is a new report.
    WriteBench("[A]\ncard=1\nbogus=1\n\n");
    EXPECT_EQ(CaptureStderr([] { canInitializeLibrary(); }), expected);
    const std::string missing = Path("gone.ini");
    ::setenv("VELMORA_BENCH", missing.c_str(), 1);
    EXPECT_EQ(CaptureStderr([] {
                  canInitializeLibrary();
                  canInitializeLibrary();
              }),
              "velmora bench: " + missing + ": cannot read the file (No such file or directory)\n");
}

TEST_F(TBenchSharingTest, ControlBytesInAReportAreEscaped) {
    struct TCase {
        std::string Text;
        std::string Report;
    };
    const std::vector<TCase> cases = {
        {"[A]\nname=ok\nserial=1\x1b[2J\n", ":3: bad value \"1\\x1B[2J\" for serial"},
        {"[A]\ncard 1\tx\r\n", ":2: expected key=value or [device], got \"card 1\\tx\""},
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\xff\xfe",
                     11),
         ":1: expected key=value or [device], got \"\\x7FELF\\x02\\x01\\x01\\x00\\x00\\xFF\\xFE\""},
        {"[A]\nname=x\nserial=\xc3\xa9t\xc3\n", ":3: bad value \"\xc3\xa9t\\xC3\" for serial"},
        {"[A]\nserial=" + std::string(100, '7') + "\n",
         ":2: bad value \"" + std::string(60, '7') + "\"... for serial"},
    };
    for (const TCase &c : cases) {
        WriteBench(c.Text);
        const std::string errors = CaptureStderr([] { canInitializeLibrary(); });
        EXPECT_EQ(errors, "velmora bench: " + BenchPath() + c.Report + "\n") << c.Report;
        EXPECT_EQ(ChannelCount(), 0) << c.Report;
    }
}

} // namespace
