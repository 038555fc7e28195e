// The signals that would end the program, in a child process of the test's own: held during a run
// they reach the program as requests; otherwise they do what they always do. A write to a closed
// pipe never ends the program.
#include "TStopSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs body in a child with an application object of its own; the child's exit status.
int InChild(const std::function<int()> &body) {
    const pid_t child = ::fork();
    if (child == 0) {
        int argc = 1;
        char name[] = "stop-signals";
        char *argv[] = {name, nullptr};
        QCoreApplication application(argc, argv);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// The signals that came, delivered within a second.
std::vector<int> Delivered(std::vector<int> &received) {
    QElapsedTimer waited;
    waited.start();
    while (received.empty() && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    return received;
}

// A write to a pipe whose reader is gone: true when it failed with EPIPE and the program lives.
bool WriteToAClosedPipe() {
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    ::close(fds[0]);
    const ssize_t wrote = ::write(fds[1], "x", 1);
    const bool broken = wrote < 0 && errno == EPIPE;
    ::close(fds[1]);
    return broken;
}

} // namespace

TEST(StopSignals, HeldTheyAreRequestsOtherwiseTheyEndTheProgram) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(signal);
        const int held = InChild([signal] {
            std::vector<int> received;
            TProcessStopSignals stop([&](int s) { received.push_back(s); });
            stop.Hold(true);
            ::raise(signal);
            ::raise(signal);
            return Delivered(received) == std::vector<int>{signal, signal} ? 0 : 1;
        });
        EXPECT_TRUE(WIFEXITED(held) && WEXITSTATUS(held) == 0) << held;

        const int unheld = InChild([signal] {
            std::vector<int> received;
            TProcessStopSignals stop([&](int s) { received.push_back(s); });
            stop.Hold(true);
            stop.Hold(false);
            ::raise(signal);
            Delivered(received);
            return 3; // not reached: the signal ends the child
        });
        EXPECT_TRUE(WIFSIGNALED(unheld) && WTERMSIG(unheld) == signal) << unheld;
    }
}

// One that came while held and was not handed over yet (no event loop ran since) is handed over
// by the release itself, so that the run ending then still takes it as a request.
TEST(StopSignals, OneThatCameWhileHeldIsHandedOverByTheRelease) {
    const int status = InChild([] {
        std::vector<int> received;
        TProcessStopSignals stop([&](int s) { received.push_back(s); });
        stop.Hold(true);
        ::raise(SIGTERM);
        stop.Hold(false);
        return received == std::vector<int>{SIGTERM} ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(StopSignals, AWriteToAClosedPipeNeverEndsTheProgramNorStopsARun) {
    for (const bool holding : {false, true}) {
        SCOPED_TRACE(holding);
        const int status = InChild([holding] {
            std::vector<int> received;
            TProcessStopSignals stop([&](int s) { received.push_back(s); });
            stop.Hold(holding);
            if (!WriteToAClosedPipe())
                return 1;
            QCoreApplication::processEvents();
            return received.empty() ? 0 : 2;
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Sent by another process while a run goes on, it is a request like any other.
    const int sent = InChild([] {
        std::vector<int> received;
        TProcessStopSignals stop([&](int s) { received.push_back(s); });
        stop.Hold(true);
        const pid_t self = ::getpid();
        if (::fork() == 0) {
            ::kill(self, SIGPIPE);
            ::_exit(0);
        }
        ::wait(nullptr);
        return Delivered(received) == std::vector<int>{SIGPIPE} ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(sent) && WEXITSTATUS(sent) == 0) << sent;
}

// Started under nohup, a hangup stays ignored; and what each signal did before comes back when
// the handlers go.
TEST(StopSignals, IgnoredSignalsStayIgnoredAndEarlierActionsComeBack) {
    const int status = InChild([] {
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGPIPE, SIG_IGN);
        {
            std::vector<int> received;
            TProcessStopSignals stop([&](int s) { received.push_back(s); });
            stop.Hold(true);
            ::raise(SIGHUP);
            if (!Delivered(received).empty())
                return 1;
        }
        struct sigaction pipe {};
        struct sigaction term {};
        ::sigaction(SIGPIPE, nullptr, &pipe);
        ::sigaction(SIGTERM, nullptr, &term);
        return pipe.sa_handler == SIG_IGN && term.sa_handler == SIG_DFL ? 0 : 2;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
