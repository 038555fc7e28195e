#include "ProgressLog.h"

#include "AnsiText.h"
#include "LineJoining.h"
#include "PieceSource.h"
#include "PieceTaken.h"
#include "TProgramThread.h"
#include "UserText.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

QString ThreadMessage;
std::atomic<TProgramThread *> CurrentProgramThread{nullptr};
std::atomic<TProgressLog *> CurrentProgressLog{nullptr};
bool LineOpen = false;

namespace {

// One text stream per printing thread. Only threads whose stream holds bytes back keep an entry.
std::mutex DecodersLock;
std::map<std::thread::id, TAnsiTextDecoder> Decoders;

// The piece as the thread stream printed it.
QString DecodePiece(const char *text, std::thread::id id) {
    const std::lock_guard lock(DecodersLock);
    const auto found = Decoders.find(id);
    if (found == Decoders.end()) {
        TAnsiTextDecoder decoder;
        QString piece = decoder.Decode(text);
        if (decoder.Holding())
            Decoders.emplace(id, std::move(decoder));
        return piece;
    }
    QString piece = found->second.Decode(text);
    if (!found->second.Holding())
        Decoders.erase(found);
    return piece;
}

// Serialises the hand-offs of all threads but the UI thread: one piece at a time, in the order
// the threads come. Held by the printing thread for its whole hand-off.
std::mutex HandOffLock;

// The hand-off itself, under MessageLock: ThreadMessage and the state below. The printing thread
// leaves its piece and waits until the UI thread has joined it, which the UI thread does either
// from its wait in ProgramNonblocking (at once, without going through its event queue) or from
// its event queue (wherever else it processes events meanwhile), whichever comes first.
std::mutex MessageLock;
std::condition_variable UiWake;      // a piece waits, or the UI thread is to look up
std::condition_variable PieceJoined; // the waiting piece has been joined
bool PieceWaiting = false;
bool UiWakeRequested = false;
// The UI thread is in ProgramNonblocking's wait and joins pieces from there; only otherwise
// does a piece go through its event queue.
bool UiServesDirectly = false;
// A calling thread offers its source of pieces (PieceSource.h): the UI thread is to wait on it.
bool SourceOffered = false;
// The UI thread waits on a source and on UiWakeFd rather than on UiWake.
bool UiPolling = false;
std::exception_ptr JoinFailure; // what joining the last piece raised
// What the printing thread's caller wants done the moment the waiting piece is joined.
TPieceTaken *PieceTakenAction = nullptr;

// Asks the UI thread's event queue to join the waiting piece: a signal with a queued
// connection to the UI thread, made there once, so that the request carries nothing of the
// asking thread's.
class TServeRequest : public QObject {
    Q_OBJECT
public:
    TServeRequest() {
        connect(
            this, &TServeRequest::Requested, this, [] { ServeHandOff(); }, Qt::QueuedConnection);
    }
signals:
    void Requested();
};

// Made on the UI thread by the first run, and kept for the whole process.
std::atomic<TServeRequest *> ServeRequest{nullptr};

bool QueueServing() {
    TServeRequest *const request = ServeRequest.load();
    if (request == nullptr)
        return false;
    emit request->Requested();
    return true;
}

// Wakes the UI thread while it waits on a source of pieces; made once, kept for the process.
int UiWakeFd() {
    static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

// Under MessageLock: the UI thread is to look up, wherever it waits.
void PokeUiLocked() {
    if (UiPolling && UiWakeFd() >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(UiWakeFd(), &one, sizeof one);
    }
}

TUserText HandOffFailed() {
    return TUserText("ProgrammingRun",
                     VELMORA_TRANSLATE_NOOP("ProgrammingRun",
                                            "the progress text could not be handed to the window"));
}

// On a thread other than the UI thread: joins the piece on the UI thread and returns when it is
// joined; raises here what was raised there, or when the UI thread cannot be reached.
void HandOff(const QString &piece) {
    const std::lock_guard handOff(HandOffLock);
    if (QCoreApplication::instance() == nullptr)
        throw TUserError(HandOffFailed());
    bool queue = false;
    {
        const std::lock_guard lock(MessageLock);
        // A copy of its own: the piece's text is shared with nothing another thread holds.
        ThreadMessage = QString(piece.constData(), piece.size());
        PieceWaiting = true;
        JoinFailure = nullptr;
        PieceTakenAction = TakePieceTaken();
        queue = !UiServesDirectly;
        PokeUiLocked();
    }
    UiWake.notify_all();
    if (queue && !QueueServing()) {
        const std::lock_guard lock(MessageLock);
        PieceWaiting = false;
        PieceTakenAction = nullptr;
        throw TUserError(HandOffFailed());
    }
    std::unique_lock lock(MessageLock);
    PieceJoined.wait(lock, [] { return !PieceWaiting; });
    if (JoinFailure)
        std::rethrow_exception(std::exchange(JoinFailure, nullptr));
}

bool OnUiThread() {
    const QCoreApplication *application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

// In a handler: a piece could not be shown. The worker that printed it counts as failed; a
// thread that is not the worker (printedBy none) has no device to fail, and the loss is said.
void PieceLost(TProgramThread *printedBy) {
    if (printedBy != nullptr) {
        printedBy->KeepHandOffError(std::current_exception());
        return;
    }
    qWarning("Library output could not be shown in the log");
}

} // namespace

extern "C" void VELMORA_CALL PrintfCallback(const char *text) noexcept {
    if (text == nullptr)
        return;
    TProgressLog *const log = CurrentProgressLog.load();
    if (log == nullptr)
        return;
    TProgramThread *const worker = CurrentProgramThread.load();
    try {
        const QString piece = DecodePiece(text, std::this_thread::get_id());
        if (OnUiThread()) {
            JoinPieceIntoLog(*log, piece, LineOpen);
            return;
        }
        HandOff(piece);
    } catch (...) {
        PieceLost(worker != nullptr && QThread::currentThread() == worker ? worker : nullptr);
    }
}

namespace {

// UI thread, while the calling thread caller waits: what PrintfCallback and ServeHandOff do
// together for a piece that thread printed.
void TakeOfferedPiece(const char *text, std::thread::id caller) {
    TProgressLog *const log = CurrentProgressLog.load();
    if (text == nullptr || log == nullptr)
        return;
    try {
        JoinPieceIntoLog(*log, DecodePiece(text, caller), LineOpen);
    } catch (...) {
        TProgramThread *const worker = CurrentProgramThread.load();
        PieceLost(worker != nullptr && worker->RunsOn(caller) ? worker : nullptr);
    }
}

// On the offering thread: the UI thread is to wait on the offered source from now on.
void SourceWasOffered() {
    {
        const std::lock_guard lock(MessageLock);
        SourceOffered = true;
        PokeUiLocked();
    }
    UiWake.notify_all();
}

} // namespace

bool ServeHandOff() {
    std::unique_lock lock(MessageLock);
    if (!PieceWaiting)
        return false;
    try {
        TProgramThread::thread_display_string();
        // Joined: the printing side may go on at once.
        if (PieceTakenAction != nullptr && PieceTakenAction->Run != nullptr)
            PieceTakenAction->Run(PieceTakenAction->Context);
    } catch (...) {
        JoinFailure = std::current_exception();
    }
    PieceTakenAction = nullptr;
    PieceWaiting = false;
    lock.unlock();
    PieceJoined.notify_all();
    return true;
}

void WaitForHandOff(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(MessageLock);
    const auto woken = [] { return PieceWaiting || UiWakeRequested; };
    while (!woken()) {
        SourceOffered = false;
        const int source = OfferedPieceSource();
        if (source < 0) {
            if (!UiWake.wait_until(lock, until, [&] { return woken() || SourceOffered; }))
                break;
            continue;
        }
        // The offering thread sleeps; its pieces are read here as they come.
        UiPolling = true;
        lock.unlock();
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd watched[2] = {{source, POLLIN, 0}, {UiWakeFd(), POLLIN, 0}};
        const int ready =
            ::poll(watched, UiWakeFd() >= 0 ? 2 : 1, int(std::max<int64_t>(left.count(), 0)));
        if (ready > 0 && watched[1].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(UiWakeFd(), &count, sizeof count);
        }
        if (ready > 0 && watched[0].revents != 0)
            ServeOfferedPieceSource();
        lock.lock();
        UiPolling = false;
        if (ready == 0 || std::chrono::steady_clock::now() >= until)
            break;
    }
    UiWakeRequested = false;
}

void ServeHandOffsDirectly(bool direct) {
    // The UI thread reads the pieces of a waiting worker's host itself while it serves directly.
    if (direct)
        AcceptPieceSources(&PrintfCallback, &TakeOfferedPiece, &SourceWasOffered);
    else
        RefusePieceSources();
    const std::lock_guard lock(MessageLock);
    UiServesDirectly = direct;
    // A piece left while the UI thread was still serving directly goes to the queue now.
    if (!direct && PieceWaiting)
        QueueServing();
}

void WakeUiThread() {
    {
        const std::lock_guard lock(MessageLock);
        UiWakeRequested = true;
        PokeUiLocked();
    }
    UiWake.notify_all();
}

void FinishPrintedText() {
    std::map<std::thread::id, TAnsiTextDecoder> held;
    {
        const std::lock_guard lock(DecodersLock);
        held.swap(Decoders);
    }
    TProgressLog *const log = CurrentProgressLog.load();
    if (log == nullptr)
        return;
    for (auto &[thread, decoder] : held)
        JoinPieceIntoLog(*log, decoder.Finish(), LineOpen);
    log->Flush();
}

TCurrentProgressLogGuard::TCurrentProgressLogGuard(TProgressLog &log) {
    if (ServeRequest.load() == nullptr)
        ServeRequest = new TServeRequest;
    CurrentProgressLog = &log;
}

TCurrentProgressLogGuard::~TCurrentProgressLogGuard() {
    try {
        FinishPrintedText();
    } catch (...) {
        // The run has ended either way; what could not be shown is lost with the failure.
        qWarning("The end of the library output could not be shown in the log");
    }
    CurrentProgressLog = nullptr;
}

#include "ProgressLog.moc"
