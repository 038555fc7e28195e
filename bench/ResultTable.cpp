/*
 * Prints a fixed list of comparisons as one Markdown table, each pairing a measured benchmark with
 * a baseline benchmark from the same collected run. For each row, PrintResultTable looks up the
 * benchmarks by name and takes their medians through Median, which picks a counter or the time per
 * iteration by the row's figure. It then turns the medians into a cost per item, a ratio or a
 * plain time, checks that against the row's limit and prints the line. Rows whose benchmarks all
 * stayed out of the run are left out, and a row missing one side or holding an error prints as an
 * error. The returned count adds up error rows and missed targets.
 */
#include "ResultTable.h"

#include <cmath>
#include <ctime>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// Decides which medians a row reads, how its figure is computed and which comparison with Limit
// gives its verdict.
enum class TFigure {
    PerItemTime,  // (measured - baseline) / items, below the limit
    TimeRatio,    // measured / baseline, at most the limit
    MemoryReport, // peak memory, measured / baseline, no target
    PaintGap,     // the longest time between two paints, below the limit; beside the flood's length
    TotalTime,    // the measured time itself, below the limit; beside the baseline's
};

struct TTableRow {
    const char *Label;
    const char *Measured;
    const char *Baseline;
    TFigure Figure;
    // Divisor of the time difference, used only by PerItemTime.
    double Items = 0;
    const char *ItemName = "";
    // Seconds for time figures and a plain factor for TimeRatio; the verdict uses only this, while
    // Target is shown text.
    double Limit = 0;
    const char *Target = "-";
    // A further benchmark whose time is part of the baseline (costs that stay, measured bare).
    const char *AddedToBaseline = nullptr;
};

// One benchmark can serve several rows. BM_WindowPaintsDuringFlood is both sides of its row, read
// through two different counters.
const TTableRow Rows[] = {
    {"Log hand-off: 10,000 pieces, worker to window", "BM_LogHandOffToWindow", "BM_LogHandOffNoUi",
     TFigure::PerItemTime, 10000, "piece", 50e-6, "< 50 us/piece"},
    {"Hosted log hand-off: 10,000 pieces, host to window vs. the library alone",
     "BM_HostedLogHandOffToWindow", "BM_ImportedLibraryNoUi", TFigure::PerItemTime, 10000, "piece",
     200e-6, "< 200 us/piece"},
    {"Log hand-off with the run table: 10,000 pieces, parsed, row moved",
     "BM_LogHandOffWithRunTable", "BM_LogHandOffNoUi", TFigure::PerItemTime, 10000, "piece", 50e-6,
     "< 50 us/piece"},
    {"Log hand-off with the run table vs. without it", "BM_LogHandOffWithRunTable",
     "BM_LogHandOffToWindow", TFigure::TimeRatio, 0, "", 1.1, "<= 1.1x"},
    {"Log hand-off: 10,000 carriage-return updates vs. 10,000 line pieces",
     "BM_LogHandOffCarriageReturns", "BM_LogHandOffToWindow", TFigure::TimeRatio, 0, "", 2.0,
     "<= 2x"},
    {"Window paints during a flood of 10,000 pieces: longest gap (beside the flood's length)",
     "BM_WindowPaintsDuringFlood", "BM_WindowPaintsDuringFlood", TFigure::PaintGap, 0, "", 50e-3,
     "< 50 ms"},
    {"Log growth: 1,000 pieces into 200,000 lines vs. empty", "BM_LogAppendAt200kLines",
     "BM_LogAppendToEmptyLog", TFigure::TimeRatio, 0, "", 2.0, "<= 2x"},
    {"Refresh: 64 devices x 1,000 images vs. bare header reads", "BM_RefreshDeviceList",
     "BM_ReadImageHeadersBare", TFigure::TimeRatio, 0, "", 3.0, "<= 3x"},
    {"Run overhead: 64 devices vs. one checked + the journal's flushes for 63 more, bare",
     "BM_ProgrammingRun64Devices", "BM_ProgrammingRunOneDevice", TFigure::PerItemTime, 63, "device",
     1e-3, "< 1 ms/device", "BM_RunJournalFlushes63Devices"},
    {"Hosted run overhead: 64 devices, libraries hosted vs. in the program",
     "BM_HostedProgrammingRun64Devices", "BM_ImportedProgrammingRun64Devices", TFigure::PerItemTime,
     64, "device", 2e-3, "< 2 ms/device"},
    {"Start-up and listing: 10,000 vs. 1,000 bench devices", "BM_StartUp10000BenchDevices",
     "BM_StartUp1000BenchDevices", TFigure::TimeRatio, 0, "", 12.0, "<= 12x"},
    {"Start-up to window shown vs. bare Qt window", "BM_StartUpToWindowShown",
     "BM_StartUpBareQtWindow", TFigure::TimeRatio, 0, "", 2.0, "<= 2x"},
    {"Seal check: a sealed 1 GiB package vs. sha256sum -c on the same files (>= 80% of its "
     "throughput)",
     "BM_CheckSealedPackage1GiB", "BM_Sha256sumCheck1GiB", TFigure::TimeRatio, 0, "", 1.25,
     "<= 1.25x"},
    {"Peak memory of a demo run vs. bare Qt window", "BM_PeakMemoryDemoRun",
     "BM_PeakMemoryBareQtWindow", TFigure::MemoryReport},
    {"Fleet merge: 10,000 reports of 4 devices to HTML vs. 1,000", "BM_FleetMerge10000Reports",
     "BM_FleetMerge1000Reports", TFigure::TimeRatio, 0, "", 10.0, "< 10x"},
    {"Fleet merge: 10,000 reports of 4 devices to HTML, in all", "BM_FleetMerge10000Reports",
     "BM_FleetMerge1000Reports", TFigure::TotalTime, 0, "", 5.0, "< 5 s"},
};

// Which result of a benchmark a row reads: a counter it reports, or its time per iteration.
std::optional<double> Median(const TCollectingReporter &results, const char *name, TFigure figure,
                             bool measured) {
    // MemoryReport reads PeakRssKiB on both sides. PaintGap reads LongestPaintGap for the measured
    // side and FloodSeconds for the baseline. Every other figure falls through to the median time
    // per iteration.
    switch (figure) {
    case TFigure::MemoryReport:
        return results.MedianCounter(name, "PeakRssKiB");
    case TFigure::PaintGap:
        return results.MedianCounter(name, measured ? "LongestPaintGap" : "FloodSeconds");
    case TFigure::PerItemTime:
    case TFigure::TimeRatio:
    case TFigure::TotalTime:
        break;
    }
    return results.MedianSeconds(name);
}

std::string Format(const char *format, double value, const char *unit) {
    char text[64];
    // The text is cut to 63 characters if the value is longer.
    std::snprintf(text, sizeof text, format, value, unit);
    return text;
}

std::string Seconds(double seconds) {
    // The unit is chosen by absolute value, so a negative cost per item, from a measured side
    // faster than its baseline, keeps a readable unit. For example, 0.000042 gives "42.0 us".
    const double magnitude = std::fabs(seconds);
    if (magnitude < 1e-6)
        return Format("%.0f %s", seconds * 1e9, "ns");
    if (magnitude < 1e-3)
        return Format("%.1f %s", seconds * 1e6, "us");
    if (magnitude < 1)
        return Format("%.1f %s", seconds * 1e3, "ms");
    return Format("%.2f %s", seconds, "s");
}

std::string KiB(double kib) {
    // Memory counters are in KiB. For example, 204800 gives "200.0 MiB".
    return Format("%.1f %s", kib / 1024, "MiB");
}

std::string Ratio(double ratio) {
    return Format("%.2f%s", ratio, "x");
}

std::string ReadCpuModel() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    // Only the first "model name" line is used. Its text after the colon is returned with leading
    // spaces skipped.
    while (std::getline(cpuinfo, line))
        if (line.starts_with("model name")) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                return line.substr(line.find_first_not_of(' ', colon + 1));
        }
    return "unknown CPU";
}

} // namespace

std::string MachineDescription() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::time_t now = std::time(nullptr);
    char date[32];
    // The time is formatted from gmtime, so the printed date is UTC whatever the local time zone.
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    return ReadCpuModel() + ", " + std::to_string(cores) + " cores, " + date;
}

int PrintResultTable(const TCollectingReporter &results, std::FILE *out) {
    int missed = 0;
    std::fprintf(out, "Machine: %s\n", MachineDescription().c_str());
    std::fprintf(out, "Medians over repetitions; every figure is taken against its baseline in "
                      "the same run.\n\n");
    std::fprintf(out, "| Benchmark | Measured | Baseline | Ratio or cost per item | Target | "
                      "Result |\n");
    std::fprintf(out, "|---|---|---|---|---|---|\n");
    for (const TTableRow &row : Rows) {
        const auto *measured = results.Find(row.Measured);
        const auto *baseline = results.Find(row.Baseline);
        const auto *added =
            row.AddedToBaseline == nullptr ? nullptr : results.Find(row.AddedToBaseline);
        // Happens when a benchmark filter left out every benchmark of this row.
        if (measured == nullptr && baseline == nullptr && added == nullptr)
            continue; // filtered out
        std::string error;
        // When several sides carry errors, the last one in the order measured, baseline, added is
        // the one shown.
        for (const auto *side : {measured, baseline, added})
            if (side != nullptr && !side->Error.empty())
                error = side->Error;
        // Names the first side that did not run, in the order measured, baseline, added, so the
        // reader knows what to add to the filter.
        if (measured == nullptr || baseline == nullptr ||
            (row.AddedToBaseline != nullptr && added == nullptr))
            error = std::string("run it together with ") + (measured == nullptr ? row.Measured
                                                            : baseline == nullptr
                                                                ? row.Baseline
                                                                : row.AddedToBaseline);

        const std::optional<double> m = Median(results, row.Measured, row.Figure, true);
        std::optional<double> b = Median(results, row.Baseline, row.Figure, false);
        std::optional<double> a;
        if (row.AddedToBaseline != nullptr) {
            a = Median(results, row.AddedToBaseline, row.Figure, false);
            // The added benchmark's time is part of the baseline, so the baseline exists only when
            // both parts have a median.
            b = b && a ? std::optional<double>(*b + *a) : std::nullopt;
        }
        // A baseline of zero or less is refused, so the ratio and the per-item cost never divide
        // by it or go negative through it.
        if (error.empty() && (!m || !b || *b <= 0))
            error = "no result";
        if (!error.empty()) {
            std::fprintf(out, "| %s | - | - | - | %s | error: %s |\n", row.Label, row.Target,
                         error.c_str());
            ++missed;
            continue;
        }

        std::string figure;
        std::string verdict = "reported";
        switch (row.Figure) {
        case TFigure::PerItemTime: {
            // Example: measured 94.5 ms and a baseline of 63.0 ms over 63 devices give 31.5 ms /
            // 63 = 500.0 us/device, which is below 1 ms, so the row is met.
            const double perItem = (*m - *b) / row.Items;
            figure = Seconds(perItem) + "/" + row.ItemName;
            verdict = perItem < row.Limit ? "met" : "MISSED";
            break;
        }
        case TFigure::TimeRatio:
            figure = Ratio(*m / *b);
            // Unlike the per-item and time limits, which are strict, the ratio may equal its limit
            // and still be met.
            verdict = *m / *b <= row.Limit ? "met" : "MISSED";
            break;
        case TFigure::MemoryReport:
            // A memory row has no limit, so its verdict stays "reported" and it never adds to the
            // missed count.
            figure = Ratio(*m / *b);
            break;
        case TFigure::PaintGap:
        case TFigure::TotalTime:
            // Only the measured median is judged. The baseline is printed beside it for context.
            figure = Seconds(*m);
            verdict = *m < row.Limit ? "met" : "MISSED";
            break;
        }
        if (verdict == "MISSED")
            ++missed;
        const bool memory = row.Figure == TFigure::MemoryReport;
        // Memory rows show their values in MiB and all other rows in time units.
        const auto shown = [memory](double value) { return memory ? KiB(value) : Seconds(value); };
        // A baseline of two parts shows them both, so that what the bare costs are stays seen.
        const std::string baselineText =
            a ? shown(*b - *a) + " + " + shown(*a) + " = " + shown(*b) : shown(*b);
        std::fprintf(out, "| %s | %s | %s | %s | %s | %s |\n", row.Label, shown(*m).c_str(),
                     baselineText.c_str(), figure.c_str(), row.Target, verdict.c_str());
    }
    return missed;
}
