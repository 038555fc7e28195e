// An unnamed auto-reset event: each Set releases exactly one wait, and the event starts
// unsignalled.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

class TAutoResetEvent {
public:
    enum class TWaitResult { Signaled, Timeout };

    void Set();
    // Waits until the event is signalled, and consumes the signal.
    TWaitResult Wait();
    // Waits at most the given time; consumes the signal when it comes. With no time to wait it
    // only looks, and never sleeps.
    TWaitResult Wait(std::chrono::milliseconds timeout);

private:
    std::mutex Mutex;
    std::condition_variable Signal;
    bool Signaled = false;
};
