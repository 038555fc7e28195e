// The flash libraries' progress callback and the few globals it needs: the callback has no
// context argument, so it reaches the run's log and the running worker through these.
//
// Every piece takes one road to the log. A piece printed on the UI thread is joined at once; a
// piece printed on any other thread (the worker, which makes the blocking programming call) is
// handed to the UI thread with a blocking queued call, which the UI thread runs wherever it
// serves its event loop (the run's wait for the worker, a message box), and the callback returns
// once the piece is in the log. So the library goes on only after the log has its piece.
#pragma once

#include "PrintfCallback.h"
#include "TProgressLog.h"

#include <QString>

#include <atomic>

class TProgramThread;

// The piece of library output most recently received, as the UI thread joins it. Written and
// read on the UI thread only (the hand-off carries the piece there), so no lock guards it.
extern QString ThreadMessage;

// The worker that is programming a device, or none.
// Written by the UI thread only: the programming run sets it before the worker is let start and
// resets it to none once the worker has ended. Read by PrintfCallback on whatever thread the
// library calls it from.
extern std::atomic<TProgramThread *> CurrentProgramThread;

// The log of the programming run that is going on, or none: the window's log box, or the
// command line's. Written by the UI thread only, at the run's start and end
// (TCurrentProgressLogGuard); read by PrintfCallback on any thread.
extern std::atomic<TProgressLog *> CurrentProgressLog;

// The log's last line was left unterminated and the next piece continues it.
// UI thread only: cleared by the programming run at its start, so that a run never continues
// the previous run's last line, and kept up to date by the joining of every piece.
extern bool LineOpen;

// Ends the run's log's open line, if any, once a library call has returned: what a call leaves
// unterminated is never continued by the next call's output. UI thread only.
void EndOpenLine();

// Registered with both flash libraries. During a run, shows every piece of progress text in the
// run's log, in the order printed; outside a run nothing is shown. The worker's 8-bit text is
// decoded as one stream (AnsiText.h), so that a character split across two pieces joins. Never
// lets an exception into the library: the running worker's failed hand-off is kept on the
// worker, which then counts as failed.
extern "C" void VELMORA_CALL PrintfCallback(const char *text) noexcept;

// Makes a log CurrentProgressLog for its lifetime; at its end the log shows all it holds and
// CurrentProgressLog is none again.
class TCurrentProgressLogGuard {
public:
    explicit TCurrentProgressLogGuard(TProgressLog &log);
    ~TCurrentProgressLogGuard();
    TCurrentProgressLogGuard(const TCurrentProgressLogGuard &) = delete;
    TCurrentProgressLogGuard &operator=(const TCurrentProgressLogGuard &) = delete;
};
