// The progress log: the library's output handed from the worker to the window, and the cost of
// one more piece in a log that is already long.
#include "BenchShared.h"
#include "ProgressPieces.h"

#include "LineJoining.h"
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TProgressLogBox.h"
#include "TRunProgress.h"
#include "TRunTable.h"
#include "TTamoThread.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// ---- Hand-off: a library call that prints 10,000 pieces ----

constexpr int HandOffPieces = 10000;
// Every 100 pieces make three lines.
constexpr int HandOffLines = HandOffPieces / 100 * 3;

extern "C" void VELMORA_CALL IgnorePiece(const char *) {}

// Carriage-return progress: one line written over 10,000 times.
std::vector<std::string> MakeCarriageReturnPieces(int count) {
    std::vector<std::string> pieces;
    for (int block = 1; block <= count; ++block)
        pieces.push_back("\rWriting block " + std::to_string(block) + "/" + std::to_string(count));
    return pieces;
}

// A stand-in flash library whose programming call prints the pieces through its callback.
struct TPrintingLibrary {
    TFakeTamoFlash Tamo;
    std::vector<std::string> Pieces;

    explicit TPrintingLibrary(std::vector<std::string> pieces = MakeProgressPieces(HandOffPieces))
        : Pieces(std::move(pieces)) {
        Tamo.OnProgram = [this](int32_t) {
            for (const std::string &piece : Pieces)
                Tamo.Print(piece.c_str());
        };
    }
};

// The window on its update page with the library's callback registered, as a run leaves it.
struct THandOffFixture {
    TBenchWindow Window;
    TPrintingLibrary Library;

    explicit THandOffFixture(std::vector<std::string> pieces = MakeProgressPieces(HandOffPieces))
        : Library(std::move(pieces)) {
        Window.Open(TMainForm::UpdatePage);
        Library.Tamo.register_printf_callback(PrintfCallback);
    }
};

// The library call with nothing attached to its output.
struct TNoUiFixture {
    TPrintingLibrary Library;

    TNoUiFixture() { Library.Tamo.register_printf_callback(IgnorePiece); }
};

// Programs one device whose library prints the fixture's pieces, as the programming run programs
// it: the real worker, its blocking queued hand-off and the window's log. False when it failed.
bool ProgramPrintingDevice(benchmark::State &state, THandOffFixture &fixture) {
    TMainForm &form = *fixture.Window.Form;
    state.PauseTiming();
    fixture.Window.ClearLog();
    fixture.Library.Tamo.Log.Clear();
    state.ResumeTiming();

    TTamoThread thread(fixture.Library.Tamo, 0);
    int32_t status = 0;
    {
        const TCurrentProgressLogGuard runLog(*form.Memo1);
        const TCurrentProgramThreadGuard current(thread);
        status = ProgramNonblocking(thread, *form.UpdateSheet);
    }
    if (status != 0)
        state.SkipWithError("the programming call failed");
    return status == 0;
}

// The same hand-off through the update page's run progress: every piece is read by the progress
// parser on its way to the log box, and each change moves the device's row of the run table, as
// during a run. The pieces count up one per cent at a time, so nearly every piece moves the row.
bool ProgramPrintingDeviceWithRunTable(benchmark::State &state, THandOffFixture &fixture) {
    TMainForm &form = *fixture.Window.Form;
    TRunProgress &progress = form.UpdateSheet->RunProgress();
    state.PauseTiming();
    fixture.Window.ClearLog();
    fixture.Library.Tamo.Log.Clear();
    progress.RunStarted();
    progress.DeviceStarted(0);
    state.ResumeTiming();

    TTamoThread thread(fixture.Library.Tamo, 0);
    int32_t status = 0;
    {
        const TCurrentProgressLogGuard runLog(progress);
        const TCurrentProgramThreadGuard current(thread);
        progress.ProgrammingStarts();
        status = ProgramNonblocking(thread, *form.UpdateSheet);
        progress.Programmed(status, {});
    }
    state.PauseTiming();
    progress.OutcomeShown(status == 0, false);
    state.ResumeTiming();
    if (status != 0)
        state.SkipWithError("the programming call failed");
    return status == 0;
}

struct TRunTableFixture : THandOffFixture {};

void BM_LogHandOffWithRunTable(benchmark::State &state) {
    auto &fixture = Kept<TRunTableFixture>();
    for (auto _ : state)
        if (!ProgramPrintingDeviceWithRunTable(state, fixture))
            break;
    const TMainForm &form = *fixture.Window.Form;
    if (form.Memo1->document()->blockCount() != HandOffLines)
        state.SkipWithError("the log did not receive every piece");
    if (form.UpdateSheet->RunTable->rowCount() != 1 ||
        form.UpdateSheet->RunTable->StateText(0) != QStringLiteral("written"))
        state.SkipWithError("the run table did not follow the device");
}
BENCHMARK(BM_LogHandOffWithRunTable)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LogHandOffToWindow(benchmark::State &state) {
    auto &fixture = Kept<THandOffFixture>();
    for (auto _ : state)
        if (!ProgramPrintingDevice(state, fixture))
            break;
    if (fixture.Window.Form->Memo1->document()->blockCount() != HandOffLines)
        state.SkipWithError("the log did not receive every piece");
}
BENCHMARK(BM_LogHandOffToWindow)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

struct TCarriageReturnFixture : THandOffFixture {
    TCarriageReturnFixture() : THandOffFixture(MakeCarriageReturnPieces(HandOffPieces)) {}
};

// The same hand-off, of one line updated 10,000 times with a carriage return.
void BM_LogHandOffCarriageReturns(benchmark::State &state) {
    auto &fixture = Kept<TCarriageReturnFixture>();
    for (auto _ : state)
        if (!ProgramPrintingDevice(state, fixture))
            break;
    const TProgressLogBox &log = *fixture.Window.Form->Memo1;
    if (log.document()->blockCount() != 1 ||
        log.toPlainText() != QStringLiteral("Writing block %1/%1").arg(HandOffPieces))
        state.SkipWithError("the log does not show the last update alone");
}
BENCHMARK(BM_LogHandOffCarriageReturns)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LogHandOffNoUi(benchmark::State &state) {
    auto &fixture = Kept<TNoUiFixture>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.Library.Tamo.DoProgram(0));
        state.PauseTiming();
        fixture.Library.Tamo.Log.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LogHandOffNoUi)
    ->Iterations(10)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// ---- Growth: 1,000 pieces joined into an empty log and into one of 200,000 lines ----

constexpr int GrowthPieces = 1000;
constexpr int FilledLines = 200000;

QStringList GrowthPieceTexts() {
    QStringList texts;
    for (const std::string &piece : MakeProgressPieces(GrowthPieces))
        texts.append(QString::fromLocal8Bit(piece.c_str()));
    return texts;
}

struct TGrowthWindow {
    TBenchWindow Window;
    QStringList Pieces = GrowthPieceTexts();

    TGrowthWindow() { Window.Open(TMainForm::UpdatePage); }

    // What the UI thread does with each piece handed to it (thread_display_string), and the
    // showing of the batch, as at the end of a frame.
    void JoinPieces() {
        for (const QString &piece : Pieces)
            JoinPieceIntoLog(*Window.Form->Memo1, piece, LineOpen);
        Window.Form->Memo1->Flush();
    }
};

struct TEmptyLogFixture : TGrowthWindow {};

struct TFilledLogFixture : TGrowthWindow {
    // The log's size with its 200,000 lines, to cut it back to after each batch.
    int FilledSize = 0;

    TFilledLogFixture() {
        QString text;
        for (int line = 0; line < FilledLines; ++line) {
            if (line > 0)
                text += QLatin1Char('\n');
            text += QStringLiteral("Programming card %1 from block_%2.img: written, verified ok")
                        .arg(line % 64)
                        .arg(line);
        }
        Window.Form->Memo1->setPlainText(text);
        Window.Form->Memo1->moveCursor(QTextCursor::End);
        ProcessPendingMessages();
        FilledSize = Window.Form->Memo1->document()->characterCount();
    }

    void CutBack() {
        QTextDocument *document = Window.Form->Memo1->document();
        QTextCursor cursor(document);
        cursor.setPosition(FilledSize - 1);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        document->clearUndoRedoStacks();
        LineOpen = false;
    }
};

void BM_LogAppendToEmptyLog(benchmark::State &state) {
    auto &fixture = Kept<TEmptyLogFixture>();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.Window.ClearLog();
        fixture.Window.Form->Memo1->document()->clearUndoRedoStacks();
        state.ResumeTiming();
        fixture.JoinPieces();
    }
}
BENCHMARK(BM_LogAppendToEmptyLog)
    ->Iterations(20)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_LogAppendAt200kLines(benchmark::State &state) {
    auto &fixture = Kept<TFilledLogFixture>();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.CutBack();
        state.ResumeTiming();
        fixture.JoinPieces();
    }
    if (fixture.Window.Form->Memo1->document()->blockCount() !=
        FilledLines + GrowthPieces / 100 * 3)
        state.SkipWithError("the log does not hold the lines it should");
}
BENCHMARK(BM_LogAppendAt200kLines)
    ->Iterations(20)
    ->Repetitions(9)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
