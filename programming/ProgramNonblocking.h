// The UI side of the worker hand-shake: runs one worker's job while the UI thread serves its
// event loop.
#pragma once

#include "TProgramThread.h"
#include "TProgrammingView.h"

#include <cstdint>

// The status ProgramNonblocking returns for a worker that ended without a result.
inline constexpr int32_t WorkerFailedStatus = -1;

// Disables Back and Start, starts the thread, waits (without serving the event loop) until it
// is ready, lets its job begin and then serves the event loop until the worker has ended: the
// library output it hands over is joined into the log as it comes, the window repaints and
// device changes come in. Returns the job's Status, or WorkerFailedStatus when the worker ended
// without its done signal. Throws when the thread cannot be started.
int32_t ProgramNonblocking(TProgramThread &thread, TProgrammingView &view);

// Makes a worker CurrentProgramThread for its lifetime; on every exit it waits for the worker
// to end (TProgramThread::Finish) before it resets CurrentProgramThread to none, so that the log
// shows the device's whole output.
class TCurrentProgramThreadGuard {
public:
    explicit TCurrentProgramThreadGuard(TProgramThread &thread);
    ~TCurrentProgramThreadGuard();
    TCurrentProgramThreadGuard(const TCurrentProgramThreadGuard &) = delete;
    TCurrentProgramThreadGuard &operator=(const TCurrentProgramThreadGuard &) = delete;

private:
    TProgramThread &Thread;
};
