// The flash libraries in the flash-library host against the same stand-ins in the program: the
// hand-off of each piece of output from the host to the window, and a whole run's cost per
// device.
#include "BenchShared.h"

#include "HostedFlashLibraries.h"
#include "ImportedLibraries.h"
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TCurrentDirectory.h"
#include "TFlashHost.h"
#include "TOrbelThread.h"
#include "TProgressLogBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

constexpr int HandOffPieces = 10000;
constexpr int RunDevices = 64;

extern "C" void VELMORA_CALL IgnoreHostedPiece(const char *) {}

// Where a bench keeps its files: in memory (/dev/shm) when asked and the machine has it, else in
// the temporary folder.
QString BenchFolderTemplate(bool inMemory) {
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (inMemory && shm.isDir() && shm.isWritable())
        return QStringLiteral("/dev/shm/velmora-bench-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/velmora-bench-XXXXXX");
}

// A bench of devices whose set is in the demo package's root, programming at once; the first
// prints its writing as the given number of carriage-return updates. The program's environment
// names it, and the demo package is the current directory, as for the program. In memory, the
// bench's and the run's files (the stand-ins' write-back, the run journal) are flushed at no cost.
struct TStandInBench {
    QTemporaryDir Folder;
    QString File;
    std::string Home;

    TStandInBench(int devices, int updates, bool inMemory = false)
        : Folder(BenchFolderTemplate(inMemory)) {
        if (!Folder.isValid())
            throw std::runtime_error("no temporary folder for the bench");
        QString text;
        for (int card = 0; card < devices; ++card)
            text += QStringLiteral("[Device %1]\nname=Velmora Bench Device %1\ndriver=qcany\n"
                                   "hardware_type=48\ncard=%1\nserial=%2\nfirmware=3.4.12\n"
                                   "ean=0x30004417:0x00000073\nprogram_ms=0\n"
                                   "progress_updates=%3\n\n")
                        .arg(card)
                        .arg(10000 + card)
                        .arg(card == 0 ? updates : 0);
        File = Folder.filePath(QStringLiteral("bench.ini"));
        QFile bench(File);
        if (!bench.open(QIODevice::WriteOnly) || bench.write(text.toUtf8()) != text.toUtf8().size())
            throw std::runtime_error("the bench cannot be written");
        Home = TCurrentDirectory::Get().string();
        Use();
        if (const std::string fault = BindImportedLibraries().English(); !fault.empty())
            throw std::runtime_error(fault);
    }
    // Names this bench to the stand-ins in the program, and to a host started now: the benches
    // of the rows below are kept side by side and their benchmarks run interleaved.
    void Use() const {
        qputenv("VELMORA_BENCH", File.toLocal8Bit());
        qunsetenv("VELMORA_TRACE");
        qputenv("XDG_STATE_HOME", Folder.filePath(QStringLiteral("state")).toLocal8Bit());
        TCurrentDirectory::Set(VELMORA_DEMO_PACKAGE);
    }
    ~TStandInBench() {
        qunsetenv("VELMORA_BENCH");
        TCurrentDirectory::Set(Home);
    }
};

// ---- Hand-off: the stand-in's programming call printing 10,000 pieces ----

struct THandOffBench : TStandInBench {
    THandOffBench() : TStandInBench(1, HandOffPieces) {}
};

// The window's log over the stand-in in the host, its set selected, as a run leaves it.
struct THostedHandOffFixture {
    THandOffBench &Bench = Kept<THandOffBench>();
    TBenchWindow Window;
    TFlashHost Host;
    THostedOrbelFlashLibrary Orbel{Host};

    THostedHandOffFixture() {
        Bench.Use();
        if (const std::string fault = Host.Start().English(); !fault.empty())
            throw std::runtime_error(fault);
        Window.Open(TMainForm::UpdatePage);
        Orbel.register_printf_callback_orbel(PrintfCallback);
        if (Orbel.SetFilenameOrbel("orbelflash.ini") != 0)
            throw std::runtime_error("the demo package's root set cannot be selected");
    }
};

// The same stand-in in the program with nothing attached to its output.
struct TImportedNoUiFixture {
    THandOffBench &Bench = Kept<THandOffBench>();
    TImportedOrbelFlashLibrary Orbel;

    TImportedNoUiFixture() {
        Bench.Use();
        Orbel.register_printf_callback_orbel(IgnoreHostedPiece);
        if (Orbel.SetFilenameOrbel("orbelflash.ini") != 0)
            throw std::runtime_error("the demo package's root set cannot be selected");
    }
};

// Programs the device through the host as the run does, with the real worker: each piece the
// library prints in the host reaches the window's log before the library prints the next.
void BM_HostedLogHandOffToWindow(benchmark::State &state) {
    auto &fixture = Kept<THostedHandOffFixture>();
    fixture.Bench.Use();
    TMainForm &form = *fixture.Window.Form;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.Window.ClearLog();
        state.ResumeTiming();
        TOrbelThread thread(fixture.Orbel, "qcany", 0);
        int32_t status = 0;
        {
            const TCurrentProgressLogGuard runLog(*form.Memo1);
            const TCurrentProgramThreadGuard current(thread);
            status = ProgramNonblocking(thread, *form.UpdateSheet);
        }
        if (status != 0) {
            state.SkipWithError("the programming call failed");
            break;
        }
    }
    if (!form.Memo1->toPlainText().contains(
            QStringLiteral("Writing block %1/%1").arg(HandOffPieces)))
        state.SkipWithError("the log did not receive every piece");
}
BENCHMARK(BM_HostedLogHandOffToWindow)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ImportedLibraryNoUi(benchmark::State &state) {
    auto &fixture = Kept<TImportedNoUiFixture>();
    fixture.Bench.Use();
    for (auto _ : state)
        if (fixture.Orbel.DoProgramOrbel("qcany", 0) != 0) {
            state.SkipWithError("the programming call failed");
            break;
        }
}
BENCHMARK(BM_ImportedLibraryNoUi)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- Run overhead: a run over 64 devices, the libraries hosted or in the program ----

// The two runs write the same files and flush them as often (about 6 a device); on this kind of
// virtual disk a flush takes from 0.3 to several milliseconds, so the flushes' spread alone would
// be as large as the host's cost that the row compares. In memory they cost nothing on either
// side; what the flushes cost a run is the run overhead row's, which keeps its files on disk.
struct TRunBench : TStandInBench {
    TRunBench() : TStandInBench(RunDevices, 0, true) {}
};

struct TStandInWindow {
    TRunBench &Bench = Kept<TRunBench>();
    TImportedCanLibrary Can;
    TRecordingTone Tone;
    TRecordingMessageBox Messages;
    TRecordingDocuments Documents;
    std::unique_ptr<TMainForm> Form;

    void Open(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel, const TFlashHost *host) {
        TMainFormServices services{Can, tamo, orbel, Tone, Messages, Documents};
        services.FlashHost = host;
        Form = std::make_unique<TMainForm>(services);
        Form->show();
        ProcessPendingMessages();
        Form->ShowPage(TMainForm::UpdatePage);
        Form->PageControlChange();
        ProcessPendingMessages();
    }

    void Run(benchmark::State &state) {
        Bench.Use();
        for (auto _ : state) {
            state.PauseTiming();
            for (int row = 0; row < Form->RowCount(); ++row)
                Form->Row(row)->setCheckState(0, Qt::Checked);
            Form->Memo1->Clear();
            LineOpen = false;
            Tone.Beeps.clear();
            state.ResumeTiming();
            Form->ProgramBtnClick();
        }
        if (Form->RowCount() != RunDevices ||
            Form->StatusText->text() != QStringLiteral("Success!"))
            state.SkipWithError("the run did not program every device");
    }
};

struct THostedRunFixture : TStandInWindow {
    TFlashHost Host;
    THostedTamoFlashLibrary Tamo{Host};
    THostedOrbelFlashLibrary Orbel{Host};
    THostedRunFixture() {
        Bench.Use();
        if (const std::string fault = Host.Start().English(); !fault.empty())
            throw std::runtime_error(fault);
        Open(Tamo, Orbel, &Host);
    }
};

struct TImportedRunFixture : TStandInWindow {
    TImportedTamoFlashLibrary Tamo;
    TImportedOrbelFlashLibrary Orbel;
    TImportedRunFixture() {
        Bench.Use();
        Open(Tamo, Orbel, nullptr);
    }
};

// Nine repetitions each: one 64-device run differs from the next by up to a tenth, more than the
// difference the row compares, and the median of nine keeps a single slow run out of it.
void BM_HostedProgrammingRun64Devices(benchmark::State &state) {
    Kept<THostedRunFixture>().Run(state);
}
BENCHMARK(BM_HostedProgrammingRun64Devices)
    ->Iterations(3)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_ImportedProgrammingRun64Devices(benchmark::State &state) {
    Kept<TImportedRunFixture>().Run(state);
}
BENCHMARK(BM_ImportedProgrammingRun64Devices)
    ->Iterations(3)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// The same stand-in in the host with nothing attached to its output: what the socket's round trip
// costs a piece, reported beside the rows (velmora-bench HostedLibraryNoUi).
struct THostedNoUiFixture {
    THandOffBench &Bench = Kept<THandOffBench>();
    TFlashHost Host;
    THostedOrbelFlashLibrary Orbel{Host};
    THostedNoUiFixture() {
        Bench.Use();
        if (const std::string fault = Host.Start().English(); !fault.empty())
            throw std::runtime_error(fault);
        Orbel.register_printf_callback_orbel(IgnoreHostedPiece);
        Orbel.SetFilenameOrbel("orbelflash.ini");
    }
};
void BM_HostedLibraryNoUi(benchmark::State &state) {
    auto &fixture = Kept<THostedNoUiFixture>();
    fixture.Bench.Use();
    for (auto _ : state)
        fixture.Orbel.DoProgramOrbel("qcany", 0);
}
BENCHMARK(BM_HostedLibraryNoUi)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
