// The programming run's own cost per device: 64 devices whose programming returns at once,
// against the same run with one of them checked.
#include "BenchShared.h"

#include "PackageLayout.h"
#include "TCurrentDirectory.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

constexpr int Devices = 64;

// Half the devices on each flash library, each fitting a set in the package's root; the
// package holds no image, so the run's closing refresh costs little.
struct TRunFixture {
    QTemporaryDir Package;
    TBenchWindow Window;

    TRunFixture() {
        if (!Package.isValid())
            throw std::runtime_error("no temporary folder for the package");
        TFakeServices &fakes = Window.Fakes;
        for (int card = 0; card < Devices; ++card) {
            const bool tamo = card % 2 == 1;
            const uint32_t identity = 0x30001000u + static_cast<uint32_t>(card);
            fakes.Can.AddDevice("Velmora Bench Device " + std::to_string(card),
                                tamo ? "qcanl" : "qcany", card, 10000 + card, 48, identity, 0x73);
            fakes.TamoFlash.Identities[card] = {identity, 0x73, 1};
            fakes.OrbelFlash.Identities[card] = {identity, 0x73, 0};
            if (tamo)
                fakes.TamoFlash.Fits(PackageLayout::RootTamoMatch, identity);
            else
                fakes.OrbelFlash.Fits(PackageLayout::RootOrbelMatch, identity);
        }
        const TCurrentDirectoryGuard home;
        TCurrentDirectory::Set(Package.path().toStdString());
        Window.Open(TMainForm::UpdatePage);
    }

    // What the user leaves before pressing Start: the first devices checked, as many as are to be
    // programmed (the run's closing refresh unchecks them all), an empty log, no recorded calls.
    void Prepare(int checkedCount) {
        TMainForm &form = *Window.Form;
        for (int row = 0; row < form.RowCount(); ++row)
            form.Row(row)->setCheckState(0, row < checkedCount ? Qt::Checked : Qt::Unchecked);
        Window.ClearLog();
        TFakeServices &fakes = Window.Fakes;
        fakes.Can.Log.Clear();
        fakes.TamoFlash.Log.Clear();
        fakes.OrbelFlash.Log.Clear();
        fakes.Tone.Beeps.clear();
        fakes.Messages.Informations.clear();
    }

    void RunProgramming(benchmark::State &state, int checkedCount) {
        const TCurrentDirectoryGuard home;
        TCurrentDirectory::Set(Package.path().toStdString());
        for (auto _ : state) {
            state.PauseTiming();
            Prepare(checkedCount);
            state.ResumeTiming();
            Window.Form->ProgramBtnClick();
        }
        if (Window.Form->StatusText->text() != QStringLiteral("Success!"))
            state.SkipWithError("the run did not succeed");
        // One call to each device's programming operation, and nothing else programmed.
        const auto programmed = [](const std::vector<std::string> &calls) {
            int count = 0;
            for (const std::string &call : calls)
                count += call.starts_with("DoProgram") ? 1 : 0;
            return count;
        };
        const int calls = programmed(Window.Fakes.TamoFlash.Log.Calls()) +
                          programmed(Window.Fakes.OrbelFlash.Log.Calls());
        if (calls != checkedCount)
            state.SkipWithError("the run did not program the checked devices");
    }
};

// The whole run of "Start Upgrade" (ProgramBtnClick) over 64 checked devices: identification,
// set selection, one worker each, restarts, the outcome with its tones, the closing refresh.
void BM_ProgrammingRun64Devices(benchmark::State &state) {
    Kept<TRunFixture>().RunProgramming(state, Devices);
}
BENCHMARK(BM_ProgrammingRun64Devices)
    ->Iterations(5)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same run with the same list but one device checked: a run with none checked does nothing.
void BM_ProgrammingRunOneDevice(benchmark::State &state) {
    Kept<TRunFixture>().RunProgramming(state, 1);
}
BENCHMARK(BM_ProgrammingRunOneDevice)
    ->Iterations(5)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
