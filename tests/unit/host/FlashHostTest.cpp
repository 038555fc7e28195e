// The flash libraries in the flash-library host, through the real host program and the real
// stand-ins: the calls, their results, their output and the trace are those of the libraries in
// the program; each piece of output is taken before the library goes on; and a crash, an abort,
// a kill or a hang inside a library costs the call, never the caller, whose next call gets a
// fresh host.
#include "SimTestSupport.h"

#include "HostedFlashLibraries.h"
#include "ImportedLibraries.h"
#include "TFlashHost.h"
#include "TFlashHostFault.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The orbel device comes last, so that a test may add keys of its own to it.
const std::string Bench = "[Leaf Pro]\n"
                          "name=Velmora Leaf Pro HS\n"
                          "driver=qcanl\n"
                          "card=3\n"
                          "firmware=2.1.90\n"
                          "ean=0x30006348:0x00000073\n"
                          "hw_revision=2\n"
                          "program_ms=24\n"
                          "[Pro]\n"
                          "name=Velmora Pro\n"
                          "driver=qcany\n"
                          "card=5\n"
                          "firmware=1.0.0\n"
                          "ean=0x30006348:0x00000073\n";

struct TOutcome {
    std::vector<int64_t> Results;
    std::vector<std::string> Printed;
    std::vector<std::string> Trace;
};

// Running, not merely waiting to be reaped: some thread of it has not ended yet (the host has
// a thread of its own beside the one that serves, and it is reaped once both have ended).
bool Alive(pid_t pid) {
    if (pid <= 0)
        return false;
    std::error_code error;
    for (const auto &task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "stat");
        std::string text;
        if (!std::getline(stat, text))
            continue;
        const size_t close = text.rfind(')');
        if (close != text.npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
            text[close + 2] != 'X')
            return true;
    }
    return false;
}

// Waits up to the limit for the process to be gone.
bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (Alive(pid)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

class TFlashHostTest : public TSimTest {
protected:
    void SetUp() override {
        TSimTest::SetUp();
        WriteFile("dune/tamoflash.ini", "[default]\nProducts=30006348\n");
        WriteImage("dune/fw.img", 0x73, 0x30006348, 0x02020100);
        WriteFile("orbelflash.ini", "[default]\nProducts=30006348\n");
        WriteImage("fw.img", 0x73, 0x30006348, 0x03000001);
        WriteBench(Bench + "program_ms=24\n");
        ChangeDirectory(".");
        ASSERT_EQ(BindImportedLibraries().English(), "");
    }

    // A run's calls for both devices, as the programming run makes them: registrations, the
    // identification with the values passed on, the set selection in its folder, programming on
    // a worker, the restarts.
    TOutcome RunCalls(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel) {
        TOutcome outcome;
        Printed::Clear();
        ClearTrace();
        const auto keep = [&](int64_t result) { outcome.Results.push_back(result); };
        keep(orbel.register_printf_callback_orbel(Printed::Callback));
        keep(tamo.register_printf_callback(Printed::Callback));
        uint32_t a = 11, b = 12, c = 13;
        keep(tamo.GetEan(3, &a, &b, &c));
        keep(a), keep(b), keep(c);
        keep(tamo.matchIni("tamoflash.ini", a, b, c));
        keep(tamo.matchIni("dune\\tamoflash.ini", a, b, c));
        ChangeDirectory("dune");
        keep(tamo.SetFilename("tamoflash.ini"));
        std::thread([&] { keep(tamo.DoProgram(3)); }).join();
        ChangeDirectory(".");
        uint32_t x = 21, y = 22;
        keep(orbel.GetEanOrbel("qcany", 5, &x, &y));
        keep(x), keep(y);
        keep(orbel.GetEanOrbel("qcany", 99, &x, &y)); // no such card: the values stay
        keep(x), keep(y);
        keep(orbel.matchIniOrbel("orbelflash.ini", x, y));
        keep(orbel.SetFilenameOrbel("orbelflash.ini"));
        std::thread([&] { keep(orbel.DoProgramOrbel("qcany", 5)); }).join();
        keep(tamo.cleanup_and_reset(3));
        keep(orbel.cleanup_and_reset_orbel("qcany", 5));
        keep(orbel.SetFilenameOrbel(nullptr));
        outcome.Printed = Printed::Pieces();
        outcome.Trace = TraceLines();
        return outcome;
    }
};

TEST_F(TFlashHostTest, TheHostedLibrariesDoExactlyWhatTheImportedOnesDo) {
    TImportedTamoFlashLibrary importedTamo;
    TImportedOrbelFlashLibrary importedOrbel;
    const TOutcome imported = RunCalls(importedTamo, importedOrbel);
    WriteBench(Bench + "program_ms=24\n"); // as it was before programming

    TFlashHost host;
    ASSERT_EQ(host.Start().English(), "");
    THostedTamoFlashLibrary hostedTamo(host);
    THostedOrbelFlashLibrary hostedOrbel(host);
    const TOutcome hosted = RunCalls(hostedTamo, hostedOrbel);

    EXPECT_EQ(hosted.Results, imported.Results);
    EXPECT_EQ(hosted.Printed, imported.Printed);
    EXPECT_EQ(hosted.Trace, imported.Trace);
    // Programmed from the folder the program was in at the call.
    ASSERT_GE(hosted.Printed.size(), 2u);
    EXPECT_EQ(hosted.Printed.front(), "Programming card 3 from fw.img\n");
    EXPECT_NE(ReadBench().find("firmware=2.2.256"), std::string::npos);
}

// Each piece is taken before the library goes on: while the callback holds it, the trace ends
// with that very piece.
std::string LastTraceLine;
std::atomic<int> PiecesSeen{0};
std::atomic<int> PiecesAhead{0};
std::string TraceFile;

void CheckingCallback(const char *text) {
    std::ifstream file(TraceFile);
    std::string line, last;
    while (std::getline(file, line))
        last = line;
    ++PiecesSeen;
    std::string expected = "printf(\"";
    for (const char *p = text; *p != '\0'; ++p)
        expected += *p == '\n' ? std::string("\\n") : std::string(1, *p);
    if (last != expected + "\")")
        ++PiecesAhead;
    std::this_thread::sleep_for(2ms);
}

TEST_F(TFlashHostTest, TheLibraryWaitsUntilEachPieceIsTaken) {
    TraceFile = TracePath();
    PiecesSeen = 0;
    PiecesAhead = 0;
    TFlashHost host;
    THostedTamoFlashLibrary tamo(host);
    tamo.register_printf_callback(CheckingCallback);
    ChangeDirectory("dune");
    ASSERT_EQ(tamo.SetFilename("tamoflash.ini"), 0);
    EXPECT_EQ(tamo.DoProgram(3), 0);
    EXPECT_EQ(PiecesSeen.load(), 17);
    EXPECT_EQ(PiecesAhead.load(), 0);
}

// A piece longer than one message holds arrives whole, in order, before the next piece.
TEST_F(TFlashHostTest, APieceLongerThanAMessageArrivesWholeInOrder) {
    constexpr size_t Length = 9'000'000;
    WriteBench(Bench + "program_ms=0\nlong_line_bytes=" + std::to_string(Length) + "\n");
    TFlashHost host;
    THostedOrbelFlashLibrary orbel(host);
    orbel.register_printf_callback_orbel(Printed::Callback);
    ASSERT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
    Printed::Clear();
    EXPECT_EQ(orbel.DoProgramOrbel("qcany", 5), 0);
    std::string joined;
    for (const std::string &piece : Printed::Pieces())
        joined += piece;
    const std::string expected =
        "Programming card 5 from fw.img\n" + std::string(Length, 'x') + "\nErasing flash...";
    EXPECT_TRUE(joined.starts_with(expected)) << joined.size();
}

// What a library writes to its process's stdout and stderr (through stdio and straight to the
// descriptor) is that call's output, in the log before the call returns; none of it reaches the
// program's own stdout or stderr.
TEST_F(TFlashHostTest, ALibrarysOwnStdoutAndStderrAreItsOutputNeverTheProgramsOwn) {
    WriteBench(Bench + "program_ms=0\nstray_output=LIBRARY-STDOUT \\e[31mred\\n\n");
    const std::filesystem::path caught = std::filesystem::current_path() / "caught.txt";
    const int file = ::open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(file, 0);
    std::fflush(stdout);
    std::fflush(stderr);
    const int keptOut = ::dup(STDOUT_FILENO), keptErr = ::dup(STDERR_FILENO);
    ::dup2(file, STDOUT_FILENO);
    ::dup2(file, STDERR_FILENO);
    int32_t status = -1;
    {
        TFlashHost host;
        THostedOrbelFlashLibrary orbel(host);
        orbel.register_printf_callback_orbel(Printed::Callback);
        if (orbel.SetFilenameOrbel("orbelflash.ini") == 0) {
            Printed::Clear();
            status = orbel.DoProgramOrbel("qcany", 5);
        }
    }
    ::dup2(keptOut, STDOUT_FILENO);
    ::dup2(keptErr, STDERR_FILENO);
    ::close(keptOut);
    ::close(keptErr);
    ::close(file);
    EXPECT_EQ(status, 0);
    std::string joined;
    for (const std::string &piece : Printed::Pieces())
        joined += piece;
    const std::string stray = "LIBRARY-STDOUT \x1B[31mred\n";
    const size_t first = joined.find(stray);
    EXPECT_NE(first, std::string::npos) << joined;
    EXPECT_NE(joined.find(stray, first + 1), std::string::npos) << joined;
    EXPECT_EQ(std::filesystem::file_size(caught), 0u);
}

TEST_F(TFlashHostTest, ACrashOrAnAbortCostsTheCallAndAFreshHostServesTheNext) {
    struct TCase {
        const char *Fault;
        int Signal;
    };
    for (const TCase test : {TCase{"crash", SIGSEGV}, TCase{"abort", SIGABRT}}) {
        WriteBench(Bench + "program_ms=24\nprogram_fault=" + test.Fault + "\n");
        ClearTrace();
        Printed::Clear();
        TFlashHost host;
        THostedTamoFlashLibrary tamo(host);
        THostedOrbelFlashLibrary orbel(host);
        orbel.register_printf_callback_orbel(Printed::Callback);
        tamo.register_printf_callback(Printed::Callback);
        ASSERT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
        const pid_t first = host.Pid();
        try {
            orbel.DoProgramOrbel("qcany", 5);
            ADD_FAILURE() << test.Fault << ": the call returned";
        } catch (const TFlashHostFault &fault) {
            EXPECT_EQ(fault.Kind, TFlashHostFault::TKind::Crashed);
            EXPECT_EQ(fault.Signal, test.Signal);
            EXPECT_EQ(std::string(fault.what()),
                      "the flash library crashed (" + SignalName(test.Signal) + ")");
        }
        EXPECT_EQ(host.Pid(), 0);
        EXPECT_FALSE(Alive(first));
        // The output before the crash was shown.
        ASSERT_GE(Printed::Pieces().size(), 2u) << test.Fault;
        EXPECT_EQ(Printed::Pieces()[1], "Erasing flash...");

        // The restart goes to a fresh host, whose libraries have the callbacks back.
        Printed::Clear();
        EXPECT_EQ(orbel.cleanup_and_reset_orbel("qcany", 5), 0);
        EXPECT_EQ(tamo.cleanup_and_reset(3), 0);
        EXPECT_NE(host.Pid(), 0);
        EXPECT_NE(host.Pid(), first);
        EXPECT_EQ(Printed::Pieces(),
                  (std::vector<std::string>{"Restarting card 5\n", "Restarting card 3\n"}));
        const std::vector<std::string> trace = TraceLines();
        ASSERT_GE(trace.size(), 4u);
        EXPECT_EQ(trace[trace.size() - 6], "register_printf_callback_orbel(callback) = 0");
        EXPECT_EQ(trace[trace.size() - 5], "register_printf_callback(callback) = 0");
        EXPECT_EQ(trace.back(), "cleanup_and_reset(3) = 0");
    }
}

TEST_F(TFlashHostTest, AHostKilledBetweenCallsIsReplacedWithoutFailingACall) {
    TFlashHost host;
    THostedTamoFlashLibrary tamo(host);
    ASSERT_EQ(host.Start().English(), "");
    const pid_t first = host.Pid();
    ::kill(first, SIGKILL);
    ASSERT_TRUE(GoneWithin(first, 2s));
    uint32_t a = 0, b = 0, c = 0;
    const std::string said = CaptureStderr([&] { EXPECT_EQ(tamo.GetEan(3, &a, &b, &c), 0); });
    EXPECT_EQ(a, 0x30006348u);
    EXPECT_NE(host.Pid(), first);
    EXPECT_NE(said.find("ended between calls (SIGKILL)"), std::string::npos) << said;
}

TEST_F(TFlashHostTest, AKillDuringACallIsACrashOfThatCall) {
    WriteBench(Bench + "program_fault=hang\n");
    TFlashHost host;
    THostedOrbelFlashLibrary orbel(host);
    orbel.register_printf_callback_orbel(Printed::Callback);
    ASSERT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
    const pid_t pid = host.Pid();
    std::thread killer([pid] {
        std::this_thread::sleep_for(300ms);
        ::kill(pid, SIGKILL);
    });
    try {
        orbel.DoProgramOrbel("qcany", 5);
        ADD_FAILURE() << "the call returned";
    } catch (const TFlashHostFault &fault) {
        EXPECT_EQ(fault.Kind, TFlashHostFault::TKind::Crashed);
        EXPECT_EQ(fault.Signal, SIGKILL);
    }
    killer.join();
}

TEST_F(TFlashHostTest, ACallSilentForTheTimeoutIsEndedWithItsHost) {
    WriteBench(Bench + "program_fault=hang\n");
    TFlashHost host;
    host.SetDeviceTimeout(700ms);
    THostedOrbelFlashLibrary orbel(host);
    orbel.register_printf_callback_orbel(Printed::Callback);
    ASSERT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
    const pid_t pid = host.Pid();
    EXPECT_FALSE(host.Silence().has_value()); // between calls
    std::optional<TFlashHost::TSilence> during;
    std::thread watcher([&] {
        std::this_thread::sleep_for(400ms);
        during = host.Silence();
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        orbel.DoProgramOrbel("qcany", 5);
        ADD_FAILURE() << "the call returned";
    } catch (const TFlashHostFault &fault) {
        EXPECT_EQ(fault.Kind, TFlashHostFault::TKind::TimedOut);
        EXPECT_EQ(fault.Silence, 700ms);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    watcher.join();
    EXPECT_GE(took, 700ms);
    EXPECT_LT(took, 5s);
    EXPECT_FALSE(Alive(pid));
    ASSERT_TRUE(during.has_value());
    EXPECT_GE(during->Silent, 300ms);
    EXPECT_LE(during->Left, 400ms);
    EXPECT_FALSE(host.Silence().has_value());
}

// Launched while the program makes its window, the host binds the libraries meanwhile; Start then
// only waits for its word, and the first call is served by that same host.
TEST_F(TFlashHostTest, AHostLaunchedEarlyIsTheOneStartAndTheCallsUse) {
    TFlashHost host;
    host.Launch();
    const pid_t launched = host.Pid();
    ASSERT_NE(launched, 0);
    EXPECT_EQ(host.Start().English(), "");
    EXPECT_EQ(host.Pid(), launched);
    THostedOrbelFlashLibrary orbel(host);
    EXPECT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
    EXPECT_EQ(host.Pid(), launched);

    TFlashHost unstarted; // the first call waits for the launched host's word itself
    unstarted.Launch();
    THostedOrbelFlashLibrary first(unstarted);
    EXPECT_EQ(first.SetFilenameOrbel("orbelflash.ini"), 0);
}

TEST_F(TFlashHostTest, TheTerminalsSignalsDoNotEndTheHost) {
    TFlashHost host;
    ASSERT_EQ(host.Start().English(), "");
    const pid_t pid = host.Pid();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        ::kill(pid, signal);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(Alive(pid));
    // A session of its own: Ctrl+C in the program's terminal goes to the program's group only.
    EXPECT_EQ(::getsid(pid), pid);
    THostedTamoFlashLibrary tamo(host);
    EXPECT_EQ(tamo.cleanup_and_reset(3), 0);
    EXPECT_EQ(host.Pid(), pid);
}

TEST_F(TFlashHostTest, TheHostEndsWithTheProgram) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        TFlashHost host;
        const bool started = host.Start().Empty();
        const pid_t pid = started ? host.Pid() : 0;
        [[maybe_unused]] const auto written = ::write(pipe[1], &pid, sizeof pid);
        ::pause();
        ::_exit(0);
    }
    pid_t hostPid = 0;
    ASSERT_EQ(::read(pipe[0], &hostPid, sizeof hostPid), ssize_t(sizeof hostPid));
    ::close(pipe[0]);
    ::close(pipe[1]);
    ASSERT_GT(hostPid, 0);
    EXPECT_TRUE(Alive(hostPid));
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // Reparented and killed by the kernel; its new parent reaps it.
    EXPECT_TRUE(GoneWithin(hostPid, 3s));
}

TEST_F(TFlashHostTest, CallsFromTwoThreadsAtOnceAreRefusedNotInterleaved) {
    WriteBench(Bench + "program_ms=600\n");
    TFlashHost host;
    THostedOrbelFlashLibrary orbel(host);
    orbel.register_printf_callback_orbel(Printed::Callback);
    ASSERT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
    int32_t status = -1;
    std::thread worker([&] { status = orbel.DoProgramOrbel("qcany", 5); });
    std::this_thread::sleep_for(200ms);
    uint32_t a = 0, b = 0;
    try {
        orbel.GetEanOrbel("qcany", 5, &a, &b);
        ADD_FAILURE() << "a second call went through";
    } catch (const TFlashHostFault &fault) {
        EXPECT_EQ(fault.Kind, TFlashHostFault::TKind::Busy);
    }
    worker.join();
    EXPECT_EQ(status, 0);
}

// Outside programming every call, and the host's start that binds the libraries, has the call
// timeout: a hung identification or a host that never says it is ready is given up in seconds,
// however long the device timeout.
TEST_F(TFlashHostTest, EveryCallOutsideProgrammingHasTheCallTimeout) {
    WriteFile("silent-host", "#!/bin/sh\nexec sleep 30\n");
    std::filesystem::permissions(Path("silent-host"), std::filesystem::perms::owner_all);
    TFlashHost silent(Path("silent-host"));
    silent.SetCallTimeout(500ms);
    silent.Launch(); // launched early, as the window does; the limit holds from Start on
    auto start = std::chrono::steady_clock::now();
    const std::string said = silent.Start().English();
    EXPECT_NE(said.find("did not start"), std::string::npos) << said;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(silent.Pid(), 0);

    WriteBench(Bench + "identify_fault=hang\n");
    TFlashHost host;
    host.SetCallTimeout(500ms);
    // The person is told once what the program waits for, long before the call is given up.
    int told = 0;
    host.SetWaitNotice(200ms, [&told] { ++told; });
    THostedOrbelFlashLibrary orbel(host);
    ASSERT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
    const pid_t pid = host.Pid();
    uint32_t a = 0, b = 0;
    start = std::chrono::steady_clock::now();
    try {
        orbel.GetEanOrbel("qcany", 5, &a, &b);
        ADD_FAILURE() << "the identification returned";
    } catch (const TFlashHostFault &fault) {
        EXPECT_EQ(fault.Kind, TFlashHostFault::TKind::TimedOut);
        EXPECT_EQ(fault.Silence, 500ms);
        EXPECT_NE(fault.Text.English().find("GetEanOrbel"), std::string::npos)
            << fault.Text.English();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(Alive(pid));
    // A fresh host serves the next call.
    WriteBench(Bench);
    EXPECT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);
    EXPECT_NE(host.Pid(), pid);
}

// A host that crashes after starting a helper which keeps its socket open is known by its exit:
// the call is a crash, told at once, not a silence given up after the device timeout.
TEST_F(TFlashHostTest, ACrashIsKnownByTheHostsExitThoughAHelperKeepsItsSocket) {
    WriteFile("forking-host", "#!/bin/sh\n"
                              "printf '\\005\\000\\000\\000\\001\\000\\000\\000\\000' >&3\n"
                              "head -c 1 <&3 >/dev/null\n"
                              "sleep 10 </dev/null >/dev/null 2>&1 &\n"
                              "kill -SEGV $$\n");
    std::filesystem::permissions(Path("forking-host"), std::filesystem::perms::owner_all);
    TFlashHost host(Path("forking-host"));
    host.SetDeviceTimeout(20s);
    ASSERT_EQ(host.Start().English(), "");
    THostedTamoFlashLibrary tamo(host);
    const auto start = std::chrono::steady_clock::now();
    try {
        tamo.DoProgram(3);
        ADD_FAILURE() << "the call returned";
    } catch (const TFlashHostFault &fault) {
        EXPECT_EQ(fault.Kind, TFlashHostFault::TKind::Crashed);
        EXPECT_EQ(fault.Signal, SIGSEGV);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST(FlashHostEnvironment, LibraryPathKeepsOnlyAbsoluteFolders) {
    const struct {
        const char *Path; // nullptr: not set
        std::vector<std::string> Kept;
        std::vector<std::string> Dropped;
    } cases[] = {
        {nullptr, {"HOME=/h"}, {}},
        {"/a:/b", {"HOME=/h", "LD_LIBRARY_PATH=/a:/b"}, {}},
        {":/x", {"HOME=/h", "LD_LIBRARY_PATH=/x"}, {""}},
        {"/x:", {"HOME=/h", "LD_LIBRARY_PATH=/x"}, {""}},
        {"lib;/x::.", {"HOME=/h", "LD_LIBRARY_PATH=/x"}, {"lib", "", "."}},
        {"", {"HOME=/h"}, {""}},
        {"./lib", {"HOME=/h"}, {"./lib"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path != nullptr ? c.Path : "(not set)");
        const std::string path = std::string("LD_LIBRARY_PATH=") + (c.Path ? c.Path : "");
        std::vector<const char *> environment = {"HOME=/h"};
        if (c.Path != nullptr)
            environment.push_back(path.c_str());
        environment.push_back(nullptr);
        std::vector<std::string> dropped = {"left from before"};

        EXPECT_EQ(TFlashHost::HostEnvironment(environment.data(), dropped), c.Kept);
        EXPECT_EQ(dropped, c.Dropped);
    }
}

// An empty folder in LD_LIBRARY_PATH is the host's own folder to the loader: the libraries planted
// there are never loaded, and one notice says why, however many hosts are started.
TEST_F(TFlashHostTest, AnEmptyLibraryFolderLoadsNothingFromThePackageFolder) {
    WriteFile("libtamo_flash.so", "planted\n");
    WriteFile("liborbel_flash.so", "planted\n");
    // The test's own LD_LIBRARY_PATH comes back on every exit.
    struct TLibraryPath {
        const char *Before = std::getenv("LD_LIBRARY_PATH");
        const std::string Kept = Before != nullptr ? Before : "";
        ~TLibraryPath() {
            if (Before != nullptr)
                ::setenv("LD_LIBRARY_PATH", Kept.c_str(), 1);
            else
                ::unsetenv("LD_LIBRARY_PATH");
        }
    } restored;
    ::setenv("LD_LIBRARY_PATH",
             (":/nonexistent" + (restored.Kept.empty() ? "" : ":" + restored.Kept)).c_str(), 1);
    std::vector<std::string> notices;
    TFlashHost host;
    host.SetNotice([&](const TUserText &notice) { notices.push_back(notice.English()); });
    ASSERT_EQ(host.Start().English(), "");
    const pid_t first = host.Pid();
    ASSERT_GT(first, 0);
    ::kill(first, SIGKILL);
    ASSERT_TRUE(GoneWithin(first, 2s));
    THostedTamoFlashLibrary tamo(host);
    uint32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(tamo.GetEan(3, &a, &b, &c), 0);
    EXPECT_NE(host.Pid(), first);

    const auto told = std::count_if(notices.begin(), notices.end(), [](const std::string &n) {
        return n.find("LD_LIBRARY_PATH names folders that are empty or relative (\"\")") !=
               std::string::npos;
    });
    EXPECT_EQ(told, 1) << ::testing::PrintToString(notices);
}

TEST_F(TFlashHostTest, AHostThatCannotStartOrSpeaksNonsenseIsNamed) {
    TFlashHost missing(Path("no-such-host"));
    missing.Launch(); // what cannot be launched is told by Start
    const std::string fault = missing.Start().English();
    EXPECT_NE(fault.find("no-such-host cannot be started (No such file or directory)"),
              std::string::npos)
        << fault;

    // A frame of an unknown type where the Hello belongs: refused, and the host ended.
    WriteFile("nonsense-host",
              "#!/bin/sh\nprintf '\\001\\000\\000\\000\\011' >&3\nexec sleep 30\n");
    std::filesystem::permissions(Path("nonsense-host"), std::filesystem::perms::owner_all);
    TFlashHost nonsense(Path("nonsense-host"));
    const std::string said = nonsense.Start().English();
    EXPECT_NE(said.find("the frame has an unknown type"), std::string::npos) << said;
    EXPECT_EQ(nonsense.Pid(), 0);

    THostedTamoFlashLibrary tamo(nonsense);
    try {
        tamo.DoProgram(3);
        ADD_FAILURE() << "a call went through";
    } catch (const TFlashHostFault &error) {
        EXPECT_EQ(error.Kind, TFlashHostFault::TKind::Unavailable);
    }
}

} // namespace
