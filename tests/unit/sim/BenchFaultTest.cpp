// A bench that does not read attaches no device and says why in one line on stderr.
#include "SimTestSupport.h"

#include "busdrv32.h"
#include "orbel_flash.h"
#include "tamo_flash.h"

namespace {

struct TFaultCase {
    const char *Text;
    int Line;
    const char *Fault;
};

const TFaultCase FaultCases[] = {
    {"[A]\ncard=1\n\n; c\nname=x\ndriver=qcany\nserial=12z\n", 7, "bad value \"12z\" for serial"},
    {"[A]\ncolour=red\n", 2, "unknown key \"colour\""},
    {"[A]\ncard=4294967296\n", 2, "bad value \"4294967296\" for card"},
    {"[A]\ncard=-2147483649\n", 2, "bad value \"-2147483649\" for card"},
    {"[A]\nserial=0x1FFFFFFFF\n", 2, "bad value \"0x1FFFFFFFF\" for serial"},
    {"[A]\nserial=0x\n", 2, "bad value \"0x\" for serial"},
    {"[A]\nserial=-0x5\n", 2, "bad value \"-0x5\" for serial"},
    {"[A]\nserial=\n", 2, "bad value \"\" for serial"},
    {"[A]\nfirmware=2.1\n", 2, "bad value \"2.1\" for firmware"},
    {"[A]\nfirmware=2.1.65536\n", 2, "bad value \"2.1.65536\" for firmware"},
    {"[A]\nfirmware=2.1.9.9\n", 2, "bad value \"2.1.9.9\" for firmware"},
    {"[A]\nean=5\n", 2, "bad value \"5\" for ean"},
    {"[A]\nean=5:x\n", 2, "bad value \"5:x\" for ean"},
    {"[A]\nchannels=0\n", 2, "bad value \"0\" for channels"},
    {"[A]\nchannels=65\n", 2, "bad value \"65\" for channels"},
    {"[A]\nprogram_ms=-1\n", 2, "bad value \"-1\" for program_ms"},
    {"[A]\nfail_items=9,,26\n", 2, "bad value \"9,,26\" for fail_items"},
    {"card=1\n[A]\n", 1, "key \"card\" comes before the first [device]"},
    {"[A\ncard=1\n", 1, "section header \"[A\" lacks its closing ]"},
    {"[A]\ncard 1\n", 2, "expected key=value or [device], got \"card 1\""},
    {"[A]\ncard=1\ncard=2\n", 3, "key \"card\" given twice in one device"},
};

using TBenchFaultTest = TSimTest;

TEST_F(TBenchFaultTest, ReportsOneLineNamingFileLineAndFaultAndAttachesNothing) {
    for (const TFaultCase &c : FaultCases) {
        const std::string text = c.Text;
        WriteBench(text);
        // Each case rewrites the bench and initializes again, so the report and the empty list
        // depend on that case's text alone. The report gives the file path, the line and the
        // fault.
        const std::string errors = CaptureStderr([] { canInitializeLibrary(); });
        EXPECT_EQ(errors, "velmora bench: " + BenchPath() + ":" + std::to_string(c.Line) + ": " +
                              c.Fault + "\n")
            << text;
        // The count starts at -1 so the check proves the call wrote 0, rather than leaving the
        // variable untouched.
        int32_t count = -1;
        canGetNumberOfChannels(&count);
        EXPECT_EQ(count, 0) << text;
    }
}

TEST_F(TBenchFaultTest, AFaultAfterSoundDevicesStillAttachesNothing) {
    WriteBench("[Good]\ncard=1\ndriver=qcanl\n[Bad]\ncard=2\nchannels=x\n");
    const std::string errors = CaptureStderr([] { canInitializeLibrary(); });
    EXPECT_EQ(errors, "velmora bench: " + BenchPath() + ":6: bad value \"x\" for channels\n");
    int32_t count = -1;
    canGetNumberOfChannels(&count);
    EXPECT_EQ(count, 0);

    // The flash libraries see no device either, and keep quiet about it.
    uint32_t a = 7, b = 7, c = 7;
    // The outputs start at 7, so the checks show GetEan fails without writing them or printing
    // anything.
    const std::string flashErrors = CaptureStderr([&] { EXPECT_NE(GetEan(1, &a, &b, &c), 0); });
    EXPECT_EQ(flashErrors, "");
    EXPECT_EQ(a, 7u);
}

TEST_F(TBenchFaultTest, ReportsABenchThatCannotBeRead) {
    // The bench path comes from VELMORA_BENCH. A missing file and a directory each report the
    // system's error text for the failed read.
    const std::string missing = Path("nowhere/bench.ini");
    ::setenv("VELMORA_BENCH", missing.c_str(), 1);
    std::string errors = CaptureStderr([] { canInitializeLibrary(); });
    EXPECT_EQ(errors,
              "velmora bench: " + missing + ": cannot read the file (No such file or directory)\n");

    ::setenv("VELMORA_BENCH", Dir.c_str(), 1);
    errors = CaptureStderr([] { canInitializeLibrary(); });
    EXPECT_EQ(errors, "velmora bench: " + Dir + ": cannot read the file (Is a directory)\n");
    int32_t count = -1;
    canGetNumberOfChannels(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(TBenchFaultTest, AMendedBenchAttachesItsDevicesAgain) {
    // The first bench faults and attaches nothing. Once the bad key is removed, initializing again
    // must stay silent and attach the one device, so a fault is not remembered past an edit.
    WriteBench("[A]\ncard=1\nbogus=1\n");
    CaptureStderr([] { canInitializeLibrary(); });
    WriteBench("[A]\ncard=1\n");
    const std::string errors = CaptureStderr([] { canInitializeLibrary(); });
    EXPECT_EQ(errors, "");
    int32_t count = -1;
    canGetNumberOfChannels(&count);
    EXPECT_EQ(count, 1);
}

} // namespace
