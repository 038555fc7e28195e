#include "TProgramThread.h"

#include "LineJoining.h"
#include "ProgressLog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <utility>

TProgramThread::TProgramThread(std::string dn, int32_t i)
    : Index(i), DriverName(std::move(dn)), UiDispatcher(QAbstractEventDispatcher::instance()) {}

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
    const std::lock_guard lock(Mutex); // pairs with the worker's last word in run()
}

void TProgramThread::thread_display_string() {
    // The log gets a copy of its own, shared with nothing the printing thread touches.
    if (TProgressLog *log = CurrentProgressLog.load())
        JoinPieceIntoLog(*log, QString(ThreadMessage.constData(), ThreadMessage.size()), LineOpen);
}

std::exception_ptr TProgramThread::Error() const {
    const std::lock_guard lock(Mutex);
    return WorkerError;
}

void TProgramThread::KeepHandOffError(std::exception_ptr error) {
    const std::lock_guard lock(Mutex);
    if (!HandOffError)
        HandOffError = std::move(error);
}

bool TProgramThread::Ended() const {
    const std::lock_guard lock(Mutex);
    return WorkerEnded;
}

void TProgramThread::run() {
    Execute();
    // The worker's last word: everything it did happens before the UI side sees it end. Right
    // after the done signal, or instead of it, the UI thread's wait is woken to end at once.
    const std::lock_guard lock(Mutex);
    WorkerEnded = true;
    WakeUiThread();
    if (UiDispatcher != nullptr)
        UiDispatcher->wakeUp();
}

void TProgramThread::Execute() {
    WorkerThread = std::this_thread::get_id();
    DoneEvent.Set(); // ready
    if (StartEvent.Wait() != TAutoResetEvent::TWaitResult::Signaled || Abandoned)
        return;
    try {
        ProgramBlocking();
        std::exception_ptr handOffError;
        {
            const std::lock_guard lock(Mutex);
            handOffError = HandOffError;
        }
        if (handOffError)
            std::rethrow_exception(handOffError);
        DoneEvent.Set(); // done
    } catch (...) {
        // Never let an exception escape the thread; the UI side sees the worker end without
        // the done signal and counts the device as failed.
        const std::lock_guard lock(Mutex);
        WorkerError = std::current_exception();
    }
}
