/*
 * Hands an action to this object's thread: Run stores it under the mutex, the blocking queued
 * signal runs it there, and Run returns only afterwards.
 */
#include "TUiThreadCall.h"

#include <utility>

TUiThreadCall::TUiThreadCall() {
    connect(this, &TUiThreadCall::Requested, this, &TUiThreadCall::RunRequested,
            Qt::BlockingQueuedConnection);
}

void TUiThreadCall::Run(std::function<void()> action) {
    {
        const std::lock_guard lock(Mutex);
        Action = std::move(action);
    }
    emit Requested();
    const std::lock_guard lock(Mutex);
    Action = nullptr;
}

void TUiThreadCall::RunRequested() {
    const std::lock_guard lock(Mutex);
    Action();
}
