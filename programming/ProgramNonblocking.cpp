/*
 * Drives one worker from the UI side and keeps it registered as the current worker while it runs.
 * ProgramNonblocking takes the worker's first done signal as readiness, releases the job and waits
 * for the thread's end. A second done signal then chooses between the job's Status and
 * WorkerFailedStatus. The worker's kept error is classified by rethrowing it.
 */
#include "ProgramNonblocking.h"

#include "ProgressLog.h"
#include "TFlashHostFault.h"
#include "TranslatedText.h"
#include "UserText.h"

#include <QCoreApplication>

#include <chrono>
#include <exception>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Rethrows to reach the message: an empty pointer reads "no result", and anything not derived from
// std::exception reads "unknown error".
QString Describe(const std::exception_ptr &error) {
    if (!error)
        return QCoreApplication::translate("ProgrammingRun", "no result");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return TranslatedError(e);
    } catch (...) {
        return QCoreApplication::translate("ProgrammingRun", "unknown error");
    }
}

// An empty pointer, or any exception type other than TFlashHostFault, counts as no host fault.
bool IsFlashHostFault(const std::exception_ptr &error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const TFlashHostFault &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace

int32_t ProgramNonblocking(TProgramThread &thread, TProgrammingView &view) {
    view.DisableBackAndProgram();
    thread.start();
    if (!thread.isRunning())
        throw TUserError(
            TUserText("ProgrammingRun",
                      VELMORA_TRANSLATE_NOOP("ProgrammingRun",
                                             "the programming thread could not be started")));
    thread.DoneEvent.Wait(); // ready
    thread.SignalStart();
    thread.WaitForEnd();
    // The done signal comes before the end.
    if (thread.DoneEvent.Wait(0ms) == TAutoResetEvent::TWaitResult::Signaled)
        return thread.Status;
    // The run tells of the flash library's crash or hang in its own line; anything else is said
    // here as well.
    if (!IsFlashHostFault(thread.Error()))
        qWarning("Programming device %d ended without a result: %s", thread.Index,
                 qUtf8Printable(Describe(thread.Error())));
    return WorkerFailedStatus;
}

TCurrentProgramThreadGuard::TCurrentProgramThreadGuard(TProgramThread &thread) : Thread(thread) {
    CurrentProgramThread = &thread;
}

TCurrentProgramThreadGuard::~TCurrentProgramThreadGuard() {
    // Finish comes before the reset, so output the worker prints until it ends is still recognised
    // as the worker's.
    Thread.Finish();
    CurrentProgramThread = nullptr;
}
