// The UI side of the worker hand-shake: runs one worker's job while the UI thread keeps
// processing its messages.
#pragma once

#include "TProgramThread.h"
#include "TProgrammingView.h"

#include <cstdint>

// The status ProgramNonblocking returns for a worker that ended without a result.
inline constexpr int32_t WorkerFailedStatus = -1;

// Disables Back and Start, starts the thread, waits (without processing messages) until it is
// ready, lets its job begin and then, until the job has ended, joins the library output handed
// to it as it comes (without going through its message queue, so that a piece costs little)
// and processes the UI's messages at least every 5 ms. Returns the job's Status, or
// WorkerFailedStatus when the worker ended without its done signal. Throws when the thread
// cannot be started.
int32_t ProgramNonblocking(TProgramThread &thread, TProgrammingView &view);

// Makes a worker CurrentProgramThread for its lifetime; on every exit it waits for the worker
// to end before it resets CurrentProgramThread to none, and then finishes the printed text
// (FinishPrintedText), so that the log shows the device's whole output.
class TCurrentProgramThreadGuard {
public:
    explicit TCurrentProgramThreadGuard(TProgramThread &thread);
    ~TCurrentProgramThreadGuard();
    TCurrentProgramThreadGuard(const TCurrentProgramThreadGuard &) = delete;
    TCurrentProgramThreadGuard &operator=(const TCurrentProgramThreadGuard &) = delete;

private:
    TProgramThread &Thread;
};
