#include "ProgressLog.h"

#include "AnsiText.h"
#include "LineJoining.h"
#include "TProgramThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

QString ThreadMessage;
std::atomic<TProgramThread *> CurrentProgramThread{nullptr};
std::atomic<TProgressLog *> CurrentProgressLog{nullptr};
bool LineOpen = false;

namespace {

// One text stream per printing thread. Only threads whose stream holds bytes back keep an entry.
std::mutex DecodersLock;
std::map<std::thread::id, TAnsiTextDecoder> Decoders;

QString DecodePiece(const char *text) {
    const std::lock_guard lock(DecodersLock);
    const auto id = std::this_thread::get_id();
    const auto found = Decoders.find(id);
    if (found == Decoders.end()) {
        TAnsiTextDecoder decoder;
        QString piece = decoder.Decode(text);
        if (decoder.Holding())
            Decoders.emplace(id, std::move(decoder));
        return piece;
    }
    QString piece = found->second.Decode(text);
    if (!found->second.Holding())
        Decoders.erase(found);
    return piece;
}

// Serialises the hand-offs of all threads but the UI thread: one piece at a time, in the order
// the threads come. Held by the printing thread for its whole hand-off.
std::mutex HandOffLock;
// Orders what the printing thread and the UI thread hand each other: ThreadMessage, and the
// outcome of the call. The blocking hand-off already orders them; the lock states it in the
// program itself.
std::mutex MessageLock;

// On a thread other than the UI thread: joins the piece on the UI thread and returns when it is
// joined; raises here what was raised there, or when the UI thread could not be reached.
void HandOff(const QString &piece) {
    const std::lock_guard handOff(HandOffLock);
    QCoreApplication *const application = QCoreApplication::instance();
    if (application == nullptr)
        throw std::runtime_error("the progress text could not be handed to the window");
    bool ran = false;
    std::exception_ptr failure;
    {
        const std::lock_guard lock(MessageLock);
        ThreadMessage = piece;
    }
    // Blocking: this thread waits until the UI thread has run the call, so the locals live.
    QMetaObject::invokeMethod(
        application,
        [&] {
            const std::lock_guard lock(MessageLock);
            try {
                TProgramThread::thread_display_string();
            } catch (...) {
                failure = std::current_exception();
            }
            ran = true;
        },
        Qt::BlockingQueuedConnection);
    const std::lock_guard lock(MessageLock);
    if (failure)
        std::rethrow_exception(failure);
    if (!ran)
        throw std::runtime_error("the progress text could not be handed to the window");
}

bool OnUiThread() {
    const QCoreApplication *application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

} // namespace

extern "C" void VELMORA_CALL PrintfCallback(const char *text) noexcept {
    if (text == nullptr)
        return;
    TProgressLog *const log = CurrentProgressLog.load();
    if (log == nullptr)
        return;
    TProgramThread *const worker = CurrentProgramThread.load();
    try {
        const QString piece = DecodePiece(text);
        if (OnUiThread()) {
            JoinPieceIntoLog(*log, piece, LineOpen);
            return;
        }
        HandOff(piece);
    } catch (...) {
        if (worker != nullptr && QThread::currentThread() == worker) {
            worker->KeepHandOffError(std::current_exception());
            return;
        }
        // A thread that is not the worker has no device to fail; the loss is said at least.
        qWarning("Library output could not be shown in the log");
    }
}

void FinishPrintedText() {
    std::map<std::thread::id, TAnsiTextDecoder> held;
    {
        const std::lock_guard lock(DecodersLock);
        held.swap(Decoders);
    }
    TProgressLog *const log = CurrentProgressLog.load();
    if (log == nullptr)
        return;
    for (auto &[thread, decoder] : held)
        JoinPieceIntoLog(*log, decoder.Finish(), LineOpen);
    log->Flush();
}

TCurrentProgressLogGuard::TCurrentProgressLogGuard(TProgressLog &log) {
    CurrentProgressLog = &log;
}

TCurrentProgressLogGuard::~TCurrentProgressLogGuard() {
    try {
        FinishPrintedText();
    } catch (...) {
        // The run has ended either way; what could not be shown is lost with the failure.
        qWarning("The end of the library output could not be shown in the log");
    }
    CurrentProgressLog = nullptr;
}
