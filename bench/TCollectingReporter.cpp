/*
 * Collects Google Benchmark results per benchmark function instead of printing them. ReportRuns
 * stores each iteration run's wall time per iteration and its counter values, or its error, and
 * the median queries read them back once the benchmarks have run. Progress on stderr is a dot for
 * each ReportRuns call, plus each run's time and counters when verbose.
 */
#include "TCollectingReporter.h"

#include <algorithm>
#include <cstdio>

bool TCollectingReporter::ReportContext(const Context &) {
    std::fprintf(stderr, "Running the benchmarks");
    return true;
}

void TCollectingReporter::ReportRuns(const std::vector<Run> &runs) {
    for (const Run &run : runs) {
        if (run.run_type != Run::RT_Iteration)
            continue;
        // operator[] creates the entry the first time a name is seen, so a benchmark that only
        // errors still has a TResults. Its Error then makes both median queries return none.
        TResults &results = Results[run.run_name.function_name];
        if (run.error_occurred) {
            results.Error = run.error_message;
            continue;
        }
        // Real accumulated time divided by iterations: 0.5 s over 1000 iterations stores 0.0005. A
        // run with zero iterations adds no time, but its counters are still collected.
        if (run.iterations > 0)
            results.Seconds.push_back(run.real_accumulated_time /
                                      static_cast<double>(run.iterations));
        if (Verbose && !results.Seconds.empty())
            std::fprintf(stderr, "\n  %s: %.6f s", run.run_name.function_name.c_str(),
                         results.Seconds.back());
        for (const auto &[name, counter] : run.counters) {
            results.Counters[name].push_back(counter.value);
            if (Verbose)
                std::fprintf(stderr, ", %s %g", name.c_str(), counter.value);
        }
    }
    std::fputc('.', stderr);
}

void TCollectingReporter::Finalize() {
    std::fputc('\n', stderr);
}

const TCollectingReporter::TResults *TCollectingReporter::Find(const std::string &name) const {
    const auto found = Results.find(name);
    return found == Results.end() ? nullptr : &found->second;
}

std::optional<double> TCollectingReporter::Median(std::vector<double> values) {
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // An even count averages the two middle values: {1, 4, 2, 3} sorts to {1, 2, 3, 4}, middle is
    // 2, giving (2 + 3) / 2 = 2.5.
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<double> TCollectingReporter::MedianSeconds(const std::string &name) const {
    const TResults *results = Find(name);
    if (results == nullptr || !results->Error.empty())
        return std::nullopt;
    return Median(results->Seconds);
}

std::optional<double> TCollectingReporter::MedianCounter(const std::string &name,
                                                         const std::string &counter) const {
    const TResults *results = Find(name);
    if (results == nullptr || !results->Error.empty())
        return std::nullopt;
    const auto found = results->Counters.find(counter);
    return found == results->Counters.end() ? std::nullopt : Median(found->second);
}
