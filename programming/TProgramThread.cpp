#include "TProgramThread.h"

#include "LineJoining.h"
#include "ProgressLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <stdexcept>
#include <utility>

TProgramThread::TProgramThread(std::string dn, int32_t i, TProgressLog &log)
    : Index(i), DriverName(std::move(dn)), Log(log) {
    // The object lives on the UI thread, so the notice is queued there and also wakes its wait.
    connect(this, &QThread::finished, this, [this] { WorkerEnded = true; });
}

TProgramThread::~TProgramThread() {
    Finish();
}

void TProgramThread::SignalStart() {
    StartSignalled = true;
    StartEvent.Set();
}

void TProgramThread::Finish() {
    if (!StartSignalled) {
        Abandoned = true;
        SignalStart();
    }
    // A worker still inside the library call may be waiting for its output to be shown, so the
    // hand-offs are served while it ends.
    while (!wait(QDeadlineTimer(10)))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TProgramThread::thread_display_string() {
    JoinPieceIntoLog(Log, ThreadMessage, LineOpen);
}

void TProgramThread::HandOff() {
    std::exception_ptr uiError;
    const bool delivered = QMetaObject::invokeMethod(
        this,
        [this, &uiError] {
            try {
                thread_display_string();
            } catch (...) {
                uiError = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (uiError)
        std::rethrow_exception(uiError);
    if (!delivered)
        throw std::runtime_error("the progress text could not be handed to the window");
}

void TProgramThread::KeepHandOffError(std::exception_ptr error) {
    if (!HandOffError)
        HandOffError = std::move(error);
}

void TProgramThread::run() {
    DoneEvent.Set(); // ready
    if (StartEvent.Wait() != TAutoResetEvent::TWaitResult::Signaled || Abandoned)
        return;
    try {
        ProgramBlocking();
        if (HandOffError)
            std::rethrow_exception(HandOffError);
        DoneEvent.Set(); // done
        // Wakes the UI thread's wait at once instead of at its next tick.
        QMetaObject::invokeMethod(this, [] {}, Qt::QueuedConnection);
    } catch (...) {
        // Never let an exception escape the thread; the UI side sees the worker end without
        // the done signal and counts the device as failed.
        WorkerError = std::current_exception();
    }
}
