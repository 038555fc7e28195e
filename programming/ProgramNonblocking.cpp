#include "ProgramNonblocking.h"

#include "ProgressLog.h"
#include "TFlashHostFault.h"
#include "TranslatedText.h"
#include "UserText.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <exception>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The longest the UI thread goes without processing its messages while a worker runs.
constexpr std::chrono::milliseconds EventsEvery = 5ms;

// The UI thread joins handed-off pieces from its wait while it lasts.
struct TServingDirectly {
    TServingDirectly() { ServeHandOffsDirectly(true); }
    ~TServingDirectly() { ServeHandOffsDirectly(false); }
    TServingDirectly(const TServingDirectly &) = delete;
    TServingDirectly &operator=(const TServingDirectly &) = delete;
};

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

    // Between looks at the worker the UI thread waits for its output, which it joins at once,
    // and processes its messages at least every EventsEvery (the window repaints, the log box
    // shows a new frame, device changes come in).
    const TServingDirectly serving;
    const auto processEvents = [] {
        // A message may open a nested event loop: meanwhile pieces go through the queue.
        ServeHandOffsDirectly(false);
        QCoreApplication::processEvents();
        ServeHandOffsDirectly(true);
    };
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    for (;;) {
        if (thread.DoneEvent.Wait(0ms) == TAutoResetEvent::TWaitResult::Signaled) {
            processEvents();
            return thread.Status;
        }
        if (thread.Ended()) {
            processEvents();
            // The done signal comes before the end: a worker that finished between the two
            // checks above has its signal waiting now.
            if (thread.DoneEvent.Wait(0ms) == TAutoResetEvent::TWaitResult::Signaled)
                return thread.Status;
            // The run tells of the flash library's crash or hang in its own line; anything else is
            // said here as well.
            if (!IsFlashHostFault(thread.Error()))
                qWarning("Programming device %d ended without a result: %s", thread.Index,
                         qUtf8Printable(Describe(thread.Error())));
            return WorkerFailedStatus;
        }
        const auto due = EventsEvery - std::chrono::milliseconds(sinceEvents.elapsed());
        if (due > 0ms)
            WaitForHandOff(due);
        ServeHandOff();
        if (std::chrono::milliseconds(sinceEvents.elapsed()) >= EventsEvery) {
            processEvents();
            sinceEvents.restart();
        }
    }
}

TCurrentProgramThreadGuard::TCurrentProgramThreadGuard(TProgramThread &thread) : Thread(thread) {
    CurrentProgramThread = &thread;
}

TCurrentProgramThreadGuard::~TCurrentProgramThreadGuard() {
    Thread.Finish();
    CurrentProgramThread = nullptr;
    // The device's output is complete: the log shows all of it now.
    try {
        FinishPrintedText();
    } catch (...) {
        qWarning("The end of the library output could not be shown in the log");
    }
}
