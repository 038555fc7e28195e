#pragma once

#include <QtGlobal>

#include <ctime>

// The processor time the calling thread has used since the timer was made. A bound on what a
// piece of work costs measures this, not the wall clock: on a shared machine the wall clock
// also counts the time every other process ran.
class TThreadCpuTimer {
public:
    TThreadCpuTimer() : Start(Now()) {}

    qint64 ElapsedMs() const { return (Now() - Start) / 1'000'000; }

private:
    static qint64 Now() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    }

    qint64 Start;
};
