// The flash libraries' progress callback and the few globals it needs: the callback has no
// context argument, so it reaches the running worker and the log through these.
#pragma once

#include "PrintfCallback.h"

#include <QString>

#include <atomic>

class TProgramThread;

// The piece of library output most recently received from the running worker.
// Written by PrintfCallback on the running worker (through TProgramThread::HandOff), just before
// its blocking hand-off to the UI thread; read by TProgramThread::thread_display_string on the UI
// thread during that hand-off, while the worker waits. So it is never written and read at the
// same time; both sides also hold the worker's lock.
extern QString ThreadMessage;

// The worker that is programming a device, or none.
// Written by the UI thread only: the programming run sets it before the worker is let start and
// resets it to none once the worker has ended. Read by PrintfCallback on whatever thread the
// library calls it from.
extern std::atomic<TProgramThread *> CurrentProgramThread;

// The log's last line was left unterminated and the next piece continues it.
// UI thread only: cleared by the programming run at its start, so that a run never continues
// the previous run's last line, and kept up to date by thread_display_string.
extern bool LineOpen;

// Registered with both flash libraries. Shows a piece of progress text in the log when it comes
// from the running worker, and returns once the UI thread has shown it. Output from any other
// thread, or while no worker runs, is not shown. Never lets an exception into the library: a
// failed hand-off is kept on the worker, which then counts as failed.
extern "C" void VELMORA_CALL PrintfCallback(const char *text) noexcept;
