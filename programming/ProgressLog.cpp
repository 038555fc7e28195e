#include "ProgressLog.h"

#include "TProgramThread.h"

#include <QThread>

QString ThreadMessage;
std::atomic<TProgramThread *> CurrentProgramThread{nullptr};
bool LineOpen = false;

extern "C" void VELMORA_CALL PrintfCallback(const char *text) noexcept {
    if (text == nullptr)
        return;
    TProgramThread *const thread = CurrentProgramThread.load();
    // Only the running worker writes ThreadMessage; output printed elsewhere (set lookups on the
    // UI thread, for instance) was never part of the log and must not race with the worker's.
    if (thread == nullptr || QThread::currentThread() != thread)
        return;
    try {
        thread->HandOff(QString::fromLocal8Bit(text));
    } catch (...) {
        thread->KeepHandOffError(std::current_exception());
    }
}
