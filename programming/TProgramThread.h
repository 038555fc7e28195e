// The worker that carries one device's blocking programming call, so that the window stays
// alive meanwhile. Created on the UI thread and not started; ProgramNonblocking starts it and
// waits for it. One object serves exactly one device.
//
// Hand-shake: the worker signals DoneEvent when it is ready, waits for StartEvent, makes the
// library call (ProgramBlocking) and signals DoneEvent again when the call has returned. A
// worker that fails (an exception in the library call or in a hand-off of its output) ends
// without the done signal. Either way it marks its end as its last word and wakes the UI
// thread, so the UI side never waits for a worker that has gone.
#pragma once

#include "TAutoResetEvent.h"

#include <QAbstractEventDispatcher>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

class TProgramThread : public QThread {
public:
    TProgramThread(std::string dn, int32_t i);
    // Waits for the worker; a worker that was never let start ends without its job.
    ~TProgramThread() override;
    TProgramThread(const TProgramThread &) = delete;
    TProgramThread &operator=(const TProgramThread &) = delete;

    // Set by the UI thread to let the job begin.
    TAutoResetEvent StartEvent;
    // Set by the worker when it is ready, and again when the job has ended.
    TAutoResetEvent DoneEvent;
    // The library call's result, 0 = success. Written by the worker before its done signal,
    // read by the UI thread after it.
    int32_t Status = 0;
    // The device's card number.
    const int32_t Index;
    // The row's driver token as 8-bit text; empty for the tamo worker.
    const std::string DriverName;

    // UI thread: lets the job begin.
    void SignalStart();
    // UI thread: the worker has ended, with or without its done signal.
    virtual bool Ended() const;
    // UI thread, once Ended(): why the worker ended without its done signal, if it did.
    std::exception_ptr Error() const;
    // UI thread: lets a worker that was never started end without its job, and waits for it,
    // still handing its output to the log meanwhile. Every subclass calls it on destruction,
    // before its own part is gone.
    void Finish();

    // UI thread, during a hand-off of library output: joins ThreadMessage into the run's log.
    // Uses no state of a thread object.
    static void thread_display_string();
    // Worker, or the UI thread taking a piece while the worker waits for it: keeps the first
    // failed hand-off; the job then counts as failed.
    void KeepHandOffError(std::exception_ptr error);
    // Any thread, once the worker is ready: the worker runs on the thread id.
    bool RunsOn(std::thread::id id) const { return WorkerThread.load() == id; }

protected:
    void run() override;
    // The thread's body: the hand-shake around the job.
    void Execute();
    // The blocking library call; sets Status.
    virtual void ProgramBlocking() = 0;

private:
    bool StartSignalled = false;                 // UI thread only
    std::atomic<bool> Abandoned{false};          // UI thread writes before the start signal
    std::exception_ptr HandOffError;             // under Mutex
    std::atomic<std::thread::id> WorkerThread{}; // set by the worker before it is ready
    // Orders what the two threads hand each other besides the events: WorkerError and the
    // worker's end. The end of the thread already orders them; the lock states it in the
    // program itself.
    mutable std::mutex Mutex;
    std::exception_ptr WorkerError; // worker writes before it ends, UI reads after
    bool WorkerEnded = false;       // worker writes as its last word, UI reads
    // The UI thread's event dispatcher, woken by the worker when it ends.
    QAbstractEventDispatcher *const UiDispatcher;
};
