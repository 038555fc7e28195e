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
    // No time to wait: a look, without the timed sleep, which the kernel may stretch by the
    // thread's timer slack (about 50 us) even when its deadline has already passed.
    if (timeout <= std::chrono::milliseconds::zero()) {
        if (!Signaled)
            return TWaitResult::Timeout;
        Signaled = false;
        return TWaitResult::Signaled;
    }
    if (!Signal.wait_for(lock, timeout, [this] { return Signaled; }))
        return TWaitResult::Timeout;
    Signaled = false;
    return TWaitResult::Signaled;
}
