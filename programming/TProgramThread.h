// The worker that carries one device's blocking programming call, so that the window stays
// alive meanwhile. Created on the UI thread and not started; ProgramNonblocking starts it and
// waits for it. One object serves exactly one device.
//
// Hand-shake: the worker signals DoneEvent when it is ready, waits for StartEvent, makes the
// library call (ProgramBlocking) and signals DoneEvent again when the call has returned. A
// worker that fails (an exception in the library call or in a hand-off of its output) ends
// without the done signal. Either way its last word is WorkerEnded, so the UI side never waits
// for a worker that has gone.
#pragma once

#include "AnsiText.h"
#include "TAutoResetEvent.h"

#include <QThread>

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>

class TProgramThread : public QThread {
    Q_OBJECT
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
    bool Ended() const;
    // UI thread, once Ended(): why the worker ended without its done signal, if it did.
    std::exception_ptr Error() const;
    // UI thread: serves the event loop until the worker has ended. Its output keeps reaching the
    // log meanwhile, the window repaints and device changes come in.
    void WaitForEnd();
    // UI thread: lets a worker that was never started end without its job, waits for it, and
    // joins what its text stream still holds back into the log. Every subclass calls it on
    // destruction, before its own part is gone.
    void Finish();

    // UI thread, during a hand-off of library output: joins ThreadMessage into the run's log.
    // Uses no state of a thread object.
    static void thread_display_string();
    // Worker: the piece as its text stream decodes it (a character split across two pieces
    // joins).
    QString DecodePrinted(const char *text);
    // UI thread, once the job has ended: the library's last line of output during the job, as a
    // terminal shows it (the last state of a line redrawn with carriage returns); empty when it
    // printed nothing. It tells why a nonzero status failed.
    QString LastOutputLine() const;
    // Worker: keeps the first failed hand-off; the job then counts as failed.
    void KeepHandOffError(std::exception_ptr error);

signals:
    // The worker's last word, after its job or instead of it.
    void WorkerEnded();

protected:
    void run() override;
    // The thread's body: the hand-shake around the job.
    void Execute();
    // The blocking library call; sets Status.
    virtual void ProgramBlocking() = 0;

private:
    bool StartSignalled = false; // UI thread only
    bool Abandoned = false;      // UI thread writes before the start signal
    // The worker's text stream; the UI thread finishes it once the worker has ended.
    TAnsiTextDecoder Printed;
    // Orders what the two threads hand each other besides the events.
    mutable std::mutex Mutex;
    std::exception_ptr HandOffError; // worker only, until it ends
    std::exception_ptr WorkerError;  // worker writes before it ends, UI reads after
    // The line being printed and the last line that showed text, for LastOutputLine.
    QString OutputLine;
    QString LastShownLine;
    bool Gone = false; // worker writes as its last word, UI reads
};
