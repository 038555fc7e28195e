// The program started afresh (velmora-bench-child, offscreen): the time until its window is
// shown in the demo package over the real stand-in libraries, and the peak memory of a demo
// programming run; both against a process that only shows a plain Qt window.
#include "BenchShared.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct TChildRun {
    double SecondsToShown = 0; // from the spawn to the child's "shown"
    long PeakRssKiB = 0;
    bool Succeeded = false;
    std::string Output;
};

// Runs the child to its end with the environment given, reading its standard output.
TChildRun RunChild(const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the child");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char *> envp;
    for (const std::string &variable : environment)
        envp.push_back(const_cast<char *>(variable.c_str()));
    envp.push_back(nullptr);

    TChildRun run;
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(spawned));
    }
    char buffer[4096];
    bool shown = false;
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        run.Output.append(buffer, static_cast<size_t>(n));
        if (!shown && run.Output.find("shown\n") != std::string::npos) {
            shown = true;
            run.SecondsToShown =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        }
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // The child's own VmHWM: a spawned child's ru_maxrss may start from the parent's size.
    const auto peak = run.Output.rfind("VmHWM:");
    if (peak != std::string::npos)
        run.PeakRssKiB = std::strtol(run.Output.c_str() + peak + 6, nullptr, 10);
    run.Succeeded =
        shown && peak != std::string::npos && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

std::string ReadDemoBench() {
    std::ifstream in(VELMORA_DEMO_BENCH);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process's environment for a child that runs offscreen in a runtime folder of its own,
// without a bench or trace of this process's (the caller adds its bench).
std::vector<std::string> ChildEnvironment(const QTemporaryDir &runtime) {
    std::vector<std::string> environment;
    for (char **variable = environ; *variable != nullptr; ++variable)
        if (!std::string_view(*variable).starts_with("VELMORA_BENCH=") &&
            !std::string_view(*variable).starts_with("VELMORA_TRACE=") &&
            !std::string_view(*variable).starts_with("QT_QPA_PLATFORM=") &&
            !std::string_view(*variable).starts_with("XDG_RUNTIME_DIR="))
            environment.emplace_back(*variable);
    environment.push_back("XDG_RUNTIME_DIR=" + runtime.path().toStdString());
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    return environment;
}

// The demo bench with short programming times, laid afresh before every child, since a run
// writes the new firmware versions back into it.
struct TChildFixture {
    QTemporaryDir Work;
    std::string DemoBench;
    std::string Bench;
    std::vector<std::string> Environment;

    TChildFixture() {
        if (!Work.isValid())
            throw std::runtime_error("no temporary folder for the bench");
        DemoBench =
            std::regex_replace(ReadDemoBench(), std::regex("program_ms=\\d+"), "program_ms=50");
        Bench = Work.filePath(QStringLiteral("bench.ini")).toStdString();
        Environment = ChildEnvironment(Work);
        Environment.push_back("VELMORA_BENCH=" + Bench);
    }

    TChildRun Run(const std::vector<std::string> &mode) {
        std::ofstream(Bench, std::ios::binary | std::ios::trunc) << DemoBench;
        std::vector<std::string> arguments{VELMORA_BENCH_CHILD};
        arguments.insert(arguments.end(), mode.begin(), mode.end());
        return RunChild(arguments, Environment);
    }
};

const std::vector<std::string> BareMode{"bare"};
const std::vector<std::string> StartUpMode{"startup", VELMORA_DEMO_PACKAGE};
const std::vector<std::string> DemoRunMode{"demo-run", VELMORA_DEMO_PACKAGE};

void TimeToShown(benchmark::State &state, const std::vector<std::string> &mode) {
    auto &fixture = Kept<TChildFixture>();
    for (auto _ : state) {
        const TChildRun run = fixture.Run(mode);
        if (!run.Succeeded) {
            state.SkipWithError(("the child failed: " + run.Output).c_str());
            return;
        }
        state.SetIterationTime(run.SecondsToShown);
    }
}

void PeakMemory(benchmark::State &state, const std::vector<std::string> &mode) {
    auto &fixture = Kept<TChildFixture>();
    for (auto _ : state) {
        const TChildRun run = fixture.Run(mode);
        if (!run.Succeeded) {
            state.SkipWithError(("the child failed: " + run.Output).c_str());
            return;
        }
        state.counters["PeakRssKiB"] = static_cast<double>(run.PeakRssKiB);
    }
}

// The window made in the demo package and shown, its first refresh over the real stand-ins
// included.
void BM_StartUpToWindowShown(benchmark::State &state) {
    TimeToShown(state, StartUpMode);
}
BENCHMARK(BM_StartUpToWindowShown)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StartUpBareQtWindow(benchmark::State &state) {
    TimeToShown(state, BareMode);
}
BENCHMARK(BM_StartUpBareQtWindow)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Start-up, then "Start Upgrade" over the seven devices the demo package can program.
void BM_PeakMemoryDemoRun(benchmark::State &state) {
    PeakMemory(state, DemoRunMode);
}
BENCHMARK(BM_PeakMemoryDemoRun)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PeakMemoryBareQtWindow(benchmark::State &state) {
    PeakMemory(state, BareMode);
}
BENCHMARK(BM_PeakMemoryBareQtWindow)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Benches of many devices, made from the demo bench's devices with card and serial numbers of
// their own, so that every device is listed with the package's sets and versions.
struct TManyDevicesFixture {
    QTemporaryDir Work;
    std::vector<std::string> Environment;

    TManyDevicesFixture() {
        if (!Work.isValid())
            throw std::runtime_error("no temporary folder for the benches");
        std::vector<std::string> sections;
        const std::string demo = ReadDemoBench();
        // The virtual device is never listed, so it is left out.
        for (size_t start = demo.find('['); start != std::string::npos;) {
            const size_t next = demo.find("\n[", start);
            std::string section =
                demo.substr(start, next == std::string::npos ? next : next + 1 - start);
            if (section.find("ean=0x30005679:") == std::string::npos)
                sections.push_back(std::move(section));
            start = next == std::string::npos ? next : next + 1;
        }
        if (sections.empty())
            throw std::runtime_error("the demo bench has no device");
        for (const int devices : {1000, 10000}) {
            std::string bench;
            for (int device = 0; device < devices; ++device) {
                std::string section = sections[static_cast<size_t>(device) % sections.size()];
                section = std::regex_replace(section, std::regex("\ncard=\\d+"),
                                             "\ncard=" + std::to_string(device));
                section = std::regex_replace(section, std::regex("\nserial=\\d+"),
                                             "\nserial=" + std::to_string(100000 + device));
                bench += section + "\n";
            }
            std::ofstream(BenchPath(devices), std::ios::binary | std::ios::trunc) << bench;
        }
        Environment = ChildEnvironment(Work);
    }

    std::string BenchPath(int devices) const {
        return Work.filePath(QStringLiteral("bench-%1.ini").arg(devices)).toStdString();
    }
};

// Start-up until the window is shown, its device list of every bench device included.
void TimeToListed(benchmark::State &state, int devices) {
    auto &fixture = Kept<TManyDevicesFixture>();
    std::vector<std::string> environment = fixture.Environment;
    environment.push_back("VELMORA_BENCH=" + fixture.BenchPath(devices));
    for (auto _ : state) {
        const TChildRun run =
            RunChild({VELMORA_BENCH_CHILD, "startup", VELMORA_DEMO_PACKAGE}, environment);
        if (!run.Succeeded) {
            state.SkipWithError(("the child failed: " + run.Output).c_str());
            return;
        }
        // Devices with several channels make one row each.
        if (run.Output.find("rows " + std::to_string(devices) + "\n") == std::string::npos) {
            state.SkipWithError(("not every device is listed: " + run.Output).c_str());
            return;
        }
        state.SetIterationTime(run.SecondsToShown);
    }
}

void BM_StartUp1000BenchDevices(benchmark::State &state) {
    TimeToListed(state, 1000);
}
BENCHMARK(BM_StartUp1000BenchDevices)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StartUp10000BenchDevices(benchmark::State &state) {
    TimeToListed(state, 10000);
}
BENCHMARK(BM_StartUp10000BenchDevices)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
