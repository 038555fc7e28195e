// Keeps every repetition's result of every benchmark, silently (a dot a run on stderr), so that
// the run ends in one table of medians instead of Google Benchmark's own listing.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class TCollectingReporter final : public benchmark::BenchmarkReporter {
public:
    // Verbose: a line a repetition on stderr, with its time per iteration and its counters.
    explicit TCollectingReporter(bool verbose) : Verbose(verbose) {}

    struct TResults {
        std::vector<double> Seconds; // per iteration, one entry a repetition
        std::map<std::string, std::vector<double>> Counters;
        std::string Error;
    };

    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

    // By benchmark function name (e.g. "BM_RefreshDeviceList").
    const TResults *Find(const std::string &name) const;
    std::optional<double> MedianSeconds(const std::string &name) const;
    std::optional<double> MedianCounter(const std::string &name, const std::string &counter) const;

    static std::optional<double> Median(std::vector<double> values);

private:
    bool Verbose;
    std::map<std::string, TResults> Results;
};
