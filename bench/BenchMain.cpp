// Runs the benchmarks in one offscreen application and prints one table of their medians.
// Arguments are Google Benchmark's (e.g. --benchmark_filter=Log); a first argument that is not
// an option is taken as the filter. VELMORA_BENCH_VERBOSE=1 lists every repetition on stderr.
#include "BenchShared.h"
#include "ResultTable.h"
#include "TCollectingReporter.h"

#include "TApplication.h"
#include "TExceptionHandler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char **argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    if (arguments.size() > 1 && !arguments[1].starts_with("-"))
        arguments[1] = "--benchmark_filter=" + arguments[1];
    std::vector<char *> pointers;
    for (std::string &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, pointers.data());
    if (benchmark::ReportUnrecognizedArguments(count, pointers.data()))
        return 2;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(count, pointers.data());
    TRecordingMessageBox unexpected;
    TExceptionHandler handler(unexpected);
    application.SetExceptionHandler(&handler);

    TCollectingReporter results(!qEnvironmentVariableIsEmpty("VELMORA_BENCH_VERBOSE"));
    benchmark::RunSpecifiedBenchmarks(&results);
    ReleaseKeptFixtures();
    benchmark::Shutdown();
    application.SetExceptionHandler(nullptr);

    PrintResultTable(results, stdout);
    for (const QString &error : unexpected.Errors)
        std::fprintf(stderr, "An exception reached the application: %s\n", qUtf8Printable(error));
    return unexpected.Errors.isEmpty() ? 0 : 1;
}
