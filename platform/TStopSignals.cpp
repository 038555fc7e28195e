#include "TStopSignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// What the handler reaches: it may only use what is safe in a signal handler.
std::atomic<bool> Holding{false};
int PipeRead = -1;
int PipeWrite = -1;

extern "C" void OnStopSignal(int signal, siginfo_t *info, void *) {
    const int savedErrno = errno;
    // The kernel's SIGPIPE for this process's own write: the write fails, nothing more.
    if (signal == SIGPIPE && info != nullptr && info->si_code == SI_USER &&
        info->si_pid == ::getpid()) {
        errno = savedErrno;
        return;
    }
    if (!Holding.load()) {
        // A pipe's end is never worth ending the program for.
        if (signal == SIGPIPE) {
            errno = savedErrno;
            return;
        }
        // Outside a run: what the signal always does.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        errno = savedErrno;
        return;
    }
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(PipeWrite, &number, 1);
    errno = savedErrno;
}

} // namespace

std::vector<int> TProcessStopSignals::CaughtSignals() {
    std::vector<int> caught = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,
                               SIGUSR2,   SIGALRM, SIGPIPE, SIGPOLL, SIGPROF,
                               SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal)
        caught.push_back(signal);
    return caught;
}

TProcessStopSignals::TProcessStopSignals(std::function<void(int signal)> onSignal)
    : OnSignal(std::move(onSignal)) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default actions
    PipeRead = fds[0];
    PipeWrite = fds[1];
    Notifier = std::make_unique<QSocketNotifier>(PipeRead, QSocketNotifier::Read);
    QObject::connect(Notifier.get(), &QSocketNotifier::activated, this,
                     &TProcessStopSignals::Deliver);
    struct sigaction action {};
    action.sa_sigaction = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    for (const int signal : CaughtSignals()) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0)
            continue;
        // A signal the program was started with ignored (nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN && signal != SIGPIPE)
            continue;
        if (::sigaction(signal, &action, nullptr) == 0)
            Previous.emplace_back(signal, previous);
    }
}

TProcessStopSignals::~TProcessStopSignals() {
    Holding = false;
    for (const auto &[signal, previous] : Previous)
        ::sigaction(signal, &previous, nullptr);
    Notifier.reset();
    if (PipeRead >= 0) {
        ::close(PipeRead);
        ::close(PipeWrite);
        PipeRead = PipeWrite = -1;
    }
}

void TProcessStopSignals::Hold(bool holding) {
    Holding = holding;
    // A signal that came while they were held and still waits in the pipe is a request all the
    // same: handed over now, before the holder goes on as if none had come.
    if (!holding)
        Deliver();
}

void TProcessStopSignals::Deliver() {
    unsigned char number = 0;
    while (::read(PipeRead, &number, 1) == 1)
        if (OnSignal)
            OnSignal(number);
}
