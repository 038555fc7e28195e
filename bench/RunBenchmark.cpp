// The programming run's own cost per device: 64 devices whose programming returns at once,
// against the same run with one of them checked and the run journal's flushes for the other 63
// made bare.
#include "BenchShared.h"

#include "AtomicFile.h"
#include "PackageLayout.h"
#include "RunJournal.h"
#include "RunReport.h"
#include "TCurrentDirectory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int Devices = 64;

// Where the runs keep their journal and report: a folder of their own on disk, named again
// before each repetition because the hosted rows name theirs (XDG_STATE_HOME) for their runs,
// and the repetitions of all rows are interleaved.
struct TRunStateFolder {
    QTemporaryDir Folder;

    TRunStateFolder() {
        if (!Folder.isValid())
            throw std::runtime_error("no temporary folder for the run's journal");
    }
    void Use() const { qputenv("XDG_STATE_HOME", QFile::encodeName(Folder.path())); }
    // The run journal's folder, as the run finds it.
    QString JournalFolder() const { return QFileInfo(ReportFolder()).path(); }
};

// Half the devices on each flash library, each fitting a set in the package's root; the
// package holds no image, so the run's closing refresh costs little.
struct TRunFixture {
    QTemporaryDir Package;
    TRunStateFolder &State = Kept<TRunStateFolder>();
    TBenchWindow Window;

    TRunFixture() {
        if (!Package.isValid())
            throw std::runtime_error("no temporary folder for the package");
        State.Use();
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
        State.Use();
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

// What the run journal costs the 63 further devices on the disk, made bare: each device's
// journal is written twice (before and after its programming call), each time to a new file
// that is flushed, renamed over the old one and its folder flushed, four flushes a device. The
// texts are those of the 64-device run, holding from 2 to 64 devices, made beforehand; the
// folder is the run's.
struct TJournalFlushFixture {
    TRunStateFolder &State = Kept<TRunStateFolder>();
    std::vector<QByteArray> Texts;

    TJournalFlushFixture() {
        const TJournalProcess process = ThisProcess();
        TRunRecord record;
        record.Started = QDateTime::currentDateTime();
        record.Package = QDir::tempPath() + QStringLiteral("/velmora-bench-package");
        for (int card = 0; card < Devices; ++card) {
            const bool tamo = card % 2 == 1;
            TDeviceRecord device;
            device.Row = card;
            device.Name = QStringLiteral("Velmora Bench Device %1").arg(card);
            device.Serial = QString::number(10000 + card);
            device.Card = card;
            device.Channel = card;
            device.Driver = tamo ? QStringLiteral("qcanl") : QStringLiteral("qcany");
            device.Before = QStringLiteral("3.4.12");
            device.Offered = {"3.5.0", TVersionNumber{3, 5, 0}};
            device.SetFolder = QStringLiteral("currentdir");
            record.Devices.push_back(device);
            if (card == 0)
                continue; // the one-device run writes this device's journals too
            Texts.push_back(JournalJson(record, process, record.Devices.size() - 1));
            record.Devices.back().Programmed = true;
            Texts.push_back(JournalJson(record, process, std::nullopt));
        }
    }
};

void BM_RunJournalFlushes63Devices(benchmark::State &state) {
    auto &fixture = Kept<TJournalFlushFixture>();
    fixture.State.Use();
    const QString folder = fixture.State.JournalFolder();
    if (!QDir().mkpath(folder)) {
        state.SkipWithError("the journal's folder cannot be made");
        return;
    }
    const QString path = JournalPath(folder, ThisProcess());
    for (auto _ : state) {
        for (const QByteArray &text : fixture.Texts)
            if (const QString error = WriteFileAtomically(path, text); !error.isEmpty()) {
                state.SkipWithError(qPrintable(error));
                return;
            }
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunJournalFlushes63Devices)
    ->Iterations(5)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
