// Whether the window goes on painting while a library floods it with output: the longest time
// the log box goes without a paint while one device's programming call prints 10,000 pieces.
#include "BenchShared.h"
#include "ProgressPieces.h"

#include "PackageLayout.h"
#include "TCurrentDirectory.h"
#include "TProgressLogBox.h"

#include <QEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int FloodPieces = 10000;

using TClock = std::chrono::steady_clock;

// Keeps the time of every paint of the object it filters.
class TPaintClock final : public QObject {
public:
    std::vector<TClock::time_point> Paints;

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            Paints.push_back(TClock::now());
        return QObject::eventFilter(watched, event);
    }
};

// The longest time between two paints inside [from, to], the ends counted as paints: a window
// that does not paint at all has the flood's whole length as its gap.
double LongestGapSeconds(std::vector<TClock::time_point> paints, TClock::time_point from,
                         TClock::time_point to) {
    std::erase_if(paints, [&](TClock::time_point t) { return t <= from || t >= to; });
    paints.insert(paints.begin(), from);
    paints.push_back(to);
    std::chrono::duration<double> longest{0};
    for (size_t i = 1; i < paints.size(); ++i)
        longest = std::max<std::chrono::duration<double>>(longest, paints[i] - paints[i - 1]);
    return longest.count();
}

// The window on its update page over one device of the recording Tamo library, whose
// programming call prints the pieces from the worker as fast as the log takes them, in a package
// whose root set fits the device.
struct TFloodFixture {
    QTemporaryDir Package;
    TBenchWindow Window;
    TPaintClock Clock;
    std::vector<std::string> Pieces = MakeProgressPieces(FloodPieces);
    // Set by the worker, read by the window's thread once the run has ended.
    std::atomic<TClock::time_point> FloodStarted;
    std::atomic<TClock::time_point> FloodEnded;

    TFloodFixture() {
        if (!Package.isValid())
            throw std::runtime_error("no temporary folder for the package");
        TFakeServices &fakes = Window.Fakes;
        constexpr uint32_t identity = 0x30001000u;
        fakes.Can.AddDevice("Velmora Bench Device 0", "qcanl", 0, 10000, 48, identity, 0x73);
        fakes.TamoFlash.Identities[0] = {identity, 0x73, 1};
        fakes.TamoFlash.Fits(PackageLayout::RootTamoMatch, identity);
        fakes.TamoFlash.OnProgram = [this](int32_t) {
            FloodStarted = TClock::now();
            for (const std::string &piece : Pieces)
                Window.Fakes.TamoFlash.Print(piece.c_str());
            FloodEnded = TClock::now();
        };
        const TCurrentDirectoryGuard home;
        TCurrentDirectory::Set(Package.path().toStdString());
        Window.Open(TMainForm::UpdatePage);
        Window.Form->Memo1->viewport()->installEventFilter(&Clock);
    }
};

// "Start Upgrade" over the one device, as the user presses it; the paints of the log box that
// fall within the library's printing are what the row reads.
void BM_WindowPaintsDuringFlood(benchmark::State &state) {
    auto &fixture = Kept<TFloodFixture>();
    TMainForm &form = *fixture.Window.Form;
    const TCurrentDirectoryGuard home;
    TCurrentDirectory::Set(fixture.Package.path().toStdString());
    double longestGap = 0;
    double flood = 0;
    size_t paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.Row(0)->setCheckState(0, Qt::Checked);
        fixture.Window.ClearLog();
        fixture.Window.Fakes.TamoFlash.Log.Clear();
        fixture.Clock.Paints.clear();
        fixture.FloodStarted = TClock::time_point{};
        fixture.FloodEnded = TClock::time_point{};
        state.ResumeTiming();
        form.ProgramBtnClick();
        state.PauseTiming();
        const TClock::time_point from = fixture.FloodStarted;
        const TClock::time_point to = fixture.FloodEnded;
        if (to <= from) {
            state.SkipWithError("the library did not print");
            return;
        }
        longestGap = std::max(longestGap, LongestGapSeconds(fixture.Clock.Paints, from, to));
        flood += std::chrono::duration<double>(to - from).count();
        paints += fixture.Clock.Paints.size();
        state.ResumeTiming();
    }
    if (form.StatusText->text() != QStringLiteral("Success!"))
        state.SkipWithError("the run did not succeed");
    const QStringList &lines = form.Memo1->Lines();
    if (std::count_if(lines.begin(), lines.end(), [](const QString &line) {
            return line.startsWith(QStringLiteral("Programming card 0 from block_"));
        }) != FloodPieces / 100)
        state.SkipWithError("the log did not receive every piece");
    state.counters["LongestPaintGap"] = longestGap;
    state.counters["FloodSeconds"] = flood / static_cast<double>(state.iterations());
    state.counters["Paints"] =
        static_cast<double>(paints) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowPaintsDuringFlood)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
