#include "TProgramThread.h"

#include "LineJoining.h"
#include "ProgressLog.h"

#include <QEventLoop>

#include <utility>

TProgramThread::TProgramThread(std::string dn, int32_t i) : Index(i), DriverName(std::move(dn)) {}

TProgramThread::~TProgramThread() {
    Finish();
}

void TProgramThread::SignalStart() {
    StartSignalled = true;
    StartEvent.Set();
}

void TProgramThread::WaitForEnd() {
    if (!isRunning() && !Ended())
        return;
    // Connected before the look, so that an end after it quits the loop.
    QEventLoop loop;
    bool ended = false;
    connect(this, &TProgramThread::WorkerEnded, &loop, [&] {
        ended = true;
        loop.quit();
    });
    // A nested loop ends early when the application quits; the worker is waited for all the same.
    while (!ended && !Ended())
        loop.exec();
    wait();
}

void TProgramThread::Finish() {
    if (!StartSignalled) {
        Abandoned = true;
        SignalStart();
    }
    WaitForEnd();
    // What the stream still holds back (a character cut short) is the end of the device's output.
    // The programming call has returned: its last line ends here.
    try {
        if (TProgressLog *log = CurrentProgressLog.load(); log != nullptr && Printed.Holding())
            JoinPieceIntoLog(*log, Printed.Finish(), LineOpen);
        EndOpenLine();
    } catch (...) {
        qWarning("The end of the library output could not be shown in the log");
    }
}

void TProgramThread::thread_display_string() {
    if (TProgressLog *log = CurrentProgressLog.load())
        JoinPieceIntoLog(*log, ThreadMessage, LineOpen);
}

QString TProgramThread::DecodePrinted(const char *text) {
    // A fresh stream for each piece unless a character waits for its rest.
    if (!Printed.Holding())
        Printed = TAnsiTextDecoder();
    const QString piece = Printed.Decode(text);
    const std::lock_guard lock(Mutex);
    for (const QChar c : piece) {
        if (c != u'\n') {
            OutputLine += c;
            continue;
        }
        if (const QStringView shown = ShownLine(OutputLine); !shown.trimmed().isEmpty())
            LastShownLine = shown.toString();
        OutputLine.clear();
    }
    // A line redrawn for ever stays short: only its last state is ever shown.
    if (OutputLine.size() > 4096)
        OutputLine = ShownLine(OutputLine).right(1024).toString();
    return piece;
}

QString TProgramThread::LastOutputLine() const {
    const std::lock_guard lock(Mutex);
    const QStringView open = ShownLine(OutputLine);
    return (open.trimmed().isEmpty() ? QStringView(LastShownLine) : open).trimmed().toString();
}

std::exception_ptr TProgramThread::Error() const {
    const std::lock_guard lock(Mutex);
    return WorkerError;
}

void TProgramThread::KeepHandOffError(std::exception_ptr error) {
    if (!HandOffError)
        HandOffError = std::move(error);
}

bool TProgramThread::Ended() const {
    const std::lock_guard lock(Mutex);
    return Gone;
}

void TProgramThread::run() {
    Execute();
    {
        const std::lock_guard lock(Mutex);
        Gone = true;
    }
    emit WorkerEnded();
}

void TProgramThread::Execute() {
    DoneEvent.Set(); // ready
    if (StartEvent.Wait() != TAutoResetEvent::TWaitResult::Signaled || Abandoned)
        return;
    try {
        ProgramBlocking();
        if (HandOffError)
            std::rethrow_exception(HandOffError);
        DoneEvent.Set(); // done
    } catch (...) {
        // Never let an exception escape the thread; the UI side sees the worker end without
        // the done signal and counts the device as failed.
        const std::lock_guard lock(Mutex);
        WorkerError = std::current_exception();
    }
}
