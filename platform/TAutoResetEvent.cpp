#include "TAutoResetEvent.h"

void TAutoResetEvent::Set() {
    {
        std::lock_guard lock(Mutex);
        Signaled = true;
    }
    Signal.notify_one();
}

TAutoResetEvent::TWaitResult TAutoResetEvent::Wait() {
    std::unique_lock lock(Mutex);
    Signal.wait(lock, [this] { return Signaled; });
    Signaled = false;
    return TWaitResult::Signaled;
}

TAutoResetEvent::TWaitResult TAutoResetEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(Mutex);
    if (!Signal.wait_for(lock, timeout, [this] { return Signaled; }))
        return TWaitResult::Timeout;
    Signaled = false;
    return TWaitResult::Signaled;
}
