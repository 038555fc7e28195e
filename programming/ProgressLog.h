// The flash libraries' progress callback and the few globals it needs: the callback has no
// context argument, so it reaches the run's log and the running worker through these.
#pragma once

#include "PrintfCallback.h"
#include "TProgressLog.h"

#include <QString>

#include <atomic>
#include <chrono>

class TProgramThread;

// The piece of library output most recently handed to the UI thread by a thread other than the
// UI thread. Written by PrintfCallback on the printing thread under the hand-off lock, just
// before its blocking hand-off; read by TProgramThread::thread_display_string on the UI thread
// during that hand-off, while the printing thread waits. Both sides hold the hand-off's lock, so
// it is never written and read at the same time, and threads hand off one piece at a time.
extern QString ThreadMessage;

// The worker that is programming a device, or none.
// Written by the UI thread only: the programming run sets it before the worker is let start and
// resets it to none once the worker has ended. Read by PrintfCallback on whatever thread the
// library calls it from.
extern std::atomic<TProgramThread *> CurrentProgramThread;

// The log of the programming run that is going on, or none.
// Written by the UI thread only: the run sets it at its start and resets it at its end
// (TCurrentProgressLogGuard). Read by PrintfCallback on any thread; the log itself is touched on
// the UI thread only.
extern std::atomic<TProgressLog *> CurrentProgressLog;

// The log's last line was left unterminated and the next piece continues it.
// UI thread only: cleared by the programming run at its start, so that a run never continues
// the previous run's last line, and kept up to date by the joining of every piece.
extern bool LineOpen;

// Registered with both flash libraries. During a run, shows every piece of progress text in the
// run's log, in the order printed, whatever thread prints it: a piece printed on the UI thread
// (during the set look-ups) is joined at once; a piece printed on any other thread is handed to
// the UI thread, and the callback returns once it is joined. Outside a run nothing is shown.
// The 8-bit text is decoded as AnsiText says, one stream per printing thread, so that a
// character split across two pieces joins. Never lets an exception into the library: the
// running worker's failed hand-off is kept on the worker, which then counts as failed.
extern "C" void VELMORA_CALL PrintfCallback(const char *text) noexcept;

// UI thread: joins the piece a thread is waiting to hand off, if any, and lets that thread go
// on. True when there was one.
bool ServeHandOff();
// UI thread: waits until a thread hands off a piece or WakeUiThread is called, at most timeout.
// Meanwhile it joins the pieces of a thread that waits for a call whose output it offers to read
// (the flash-library host's socket, PieceSource.h), as they come.
void WaitForHandOff(std::chrono::milliseconds timeout);
// UI thread: whether it joins handed-off pieces from WaitForHandOff and ServeHandOff, and reads
// offered sources of pieces (true), or joins them from its event queue (false, the default; an
// offered source goes back to its thread).
void ServeHandOffsDirectly(bool direct);
// Any thread: ends the UI thread's WaitForHandOff (a worker that has ended).
void WakeUiThread();

// UI thread: the end of the output so far (of a device, or of the run). What a thread's stream
// still holds back (a character cut short) is joined into the log, and the log shows all it
// holds.
void FinishPrintedText();

// Makes a log CurrentProgressLog for its lifetime; at its end the printed text is finished
// (FinishPrintedText) and CurrentProgressLog is none again.
class TCurrentProgressLogGuard {
public:
    explicit TCurrentProgressLogGuard(TProgressLog &log);
    ~TCurrentProgressLogGuard();
    TCurrentProgressLogGuard(const TCurrentProgressLogGuard &) = delete;
    TCurrentProgressLogGuard &operator=(const TCurrentProgressLogGuard &) = delete;
};
