/*
 * Carries the flash libraries' printed text into the current run's progress log. PrintfCallback
 * decodes each piece and ShowPiece joins it on the UI thread through ThreadMessage and
 * TProgramThread::thread_display_string, blocking the printing thread until the join is done.
 * LineOpen carries an unterminated last line from one piece to the next, and the log guard flushes
 * the log when the run ends.
 */
#include "ProgressLog.h"

#include "AnsiText.h"
#include "LineJoining.h"
#include "TProgramThread.h"
#include "UserText.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <utility>

QString ThreadMessage;
std::atomic<TProgramThread *> CurrentProgramThread{nullptr};
std::atomic<TProgressLog *> CurrentProgressLog{nullptr};
bool LineOpen = false;

namespace {

TUserText HandOffFailed() {
    return TUserText("ProgrammingRun",
                     VELMORA_TRANSLATE_NOOP("ProgrammingRun",
                                            "the progress text could not be handed to the window"));
}

// Joins the piece into the log on the UI thread and returns once it is joined; raises here what
// joining raised there, or when the UI thread cannot be reached.
void ShowPiece(const QString &piece) {
    QCoreApplication *const application = QCoreApplication::instance();
    if (application == nullptr)
        throw TUserError(HandOffFailed());
    std::exception_ptr failure;
    // A failure inside the join is caught there and carried back in failure, so the printing
    // thread raises it instead of the UI thread's event loop.
    const auto join = [&piece, &failure] {
        try {
            ThreadMessage = piece;
            TProgramThread::thread_display_string();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    if (QThread::currentThread() == application->thread())
        join();
    else if (!QMetaObject::invokeMethod(application, join, Qt::BlockingQueuedConnection))
        throw TUserError(HandOffFailed());
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

extern "C" void VELMORA_CALL PrintfCallback(const char *text) noexcept {
    if (text == nullptr || CurrentProgressLog.load() == nullptr)
        return;
    TProgramThread *const worker = CurrentProgramThread.load();
    const bool byWorker = worker != nullptr && QThread::currentThread() == worker;
    try {
        QString piece;
        if (byWorker) {
            piece = worker->DecodePrinted(text);
        } else {
            // A fresh decoder for each piece: text from threads other than the worker is decoded
            // alone, so a character split across two such pieces does not join.
            TAnsiTextDecoder decoder;
            piece = decoder.Decode(text) + decoder.Finish();
        }
        ShowPiece(piece);
    } catch (...) {
        if (byWorker)
            worker->KeepHandOffError(std::current_exception());
        else
            qWarning("Library output could not be shown in the log");
    }
}

void EndOpenLine() {
    // Feeding a lone line feed closes the open line and clears LineOpen.
    if (TProgressLog *log = CurrentProgressLog.load(); log != nullptr && LineOpen)
        JoinPieceIntoLog(*log, QStringLiteral("\n"), LineOpen);
}

TCurrentProgressLogGuard::TCurrentProgressLogGuard(TProgressLog &log) {
    CurrentProgressLog = &log;
}

TCurrentProgressLogGuard::~TCurrentProgressLogGuard() {
    try {
        if (TProgressLog *log = CurrentProgressLog.load())
            log->Flush();
    } catch (...) {
        // The run has ended either way; what could not be shown is lost with the failure.
        qWarning("The end of the library output could not be shown in the log");
    }
    CurrentProgressLog = nullptr;
}
