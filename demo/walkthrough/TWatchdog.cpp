/*
 * Runs one thread that waits on a condition variable until the deadline fixed at construction or
 * until the destructor sets Stopping. On the deadline it prints the last step given to SetStep and
 * ends the process with exit code 3. Step and Stopping are shared with that thread and are only
 * touched under Mutex.
 */
#include "TWatchdog.h"

#include <cstdio>
#include <cstdlib>

// Thread is declared last, so Limit and Step are set before Watch can read them.
TWatchdog::TWatchdog(std::chrono::seconds limit)
    : Limit(limit), Step("starting"),
      Thread([this, deadline = std::chrono::steady_clock::now() + limit] { Watch(deadline); }) {}

TWatchdog::~TWatchdog() {
    {
        std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Wake.notify_all();
    Thread.join();
}

void TWatchdog::SetStep(const std::string &step) {
    std::lock_guard lock(Mutex);
    Step = step;
}

void TWatchdog::Watch(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(Mutex);
    if (Wake.wait_until(lock, deadline, [this] { return Stopping; }))
        return;
    std::fflush(stdout);
    std::fprintf(stderr, "\nWalkthrough failed: no end after %lld s, while %s.\n",
                 static_cast<long long>(Limit.count()), Step.c_str());
    std::fflush(stderr);
    // The UI thread may be stuck anywhere; nothing of it can be unwound from here.
    std::_Exit(3);
}
