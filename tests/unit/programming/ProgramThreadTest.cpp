// The worker hand-shake and the hand-off of the libraries' output to the UI thread.
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TFakeFlashLibraries.h"
#include "TOrbelThread.h"
#include "TRecordingView.h"
#include "TTamoThread.h"
#include "TVectorLog.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

class ProgramThread : public testing::Test {
protected:
    void SetUp() override {
        LineOpen = false;
        Tamo.register_printf_callback(PrintfCallback);
        Orbel.register_printf_callback_orbel(PrintfCallback);
        Tamo.Log.Clear();
        Orbel.Log.Clear();
    }
    void TearDown() override { EXPECT_EQ(CurrentProgramThread.load(), nullptr); }

    // What the programming run does with one worker.
    int32_t Program(TProgramThread &thread) {
        const TCurrentProgramThreadGuard current(thread);
        return ProgramNonblocking(thread, View);
    }

    TCallLog Events;
    TRecordingView View{Events};
    TVectorLog Log;
    TFakeTamoFlash Tamo;
    TFakeOrbelFlash Orbel;
};

TEST_F(ProgramThread, JobThatReturnsAtOnceGoesThroughTheHandShake) {
    Tamo.ProgramStatus[7] = 5;
    TTamoThread tamo(Tamo, 7, Log);
    EXPECT_EQ(Program(tamo), 5);
    EXPECT_EQ(Tamo.Log.Calls(), std::vector<std::string>{"DoProgram(7)"});

    TOrbelThread orbel(Orbel, "qcanyr", 3, Log);
    EXPECT_EQ(Program(orbel), 0);
    EXPECT_EQ(Orbel.Log.Calls(), std::vector<std::string>{R"(DoProgramOrbel("qcanyr", 3))"});

    EXPECT_EQ(Events.Calls(),
              (std::vector<std::string>{"DisableBackAndProgram()", "DisableBackAndProgram()"}));
}

// A worker whose end the UI side notices only once the worker has fully ended: the done signal
// and the end then both lie between the UI side's look at the one and its look at the other.
class TLateNoticedThread final : public TProgramThread {
public:
    TLateNoticedThread(TTamoFlashLibrary &library, TProgressLog &log)
        : TProgramThread(std::string(), 7, log), Library(library) {}
    ~TLateNoticedThread() override { Finish(); }
    bool Ended() const override {
        while (!TProgramThread::Ended())
            std::this_thread::yield();
        return true;
    }

protected:
    void ProgramBlocking() override { Status = Library.DoProgram(Index); }

private:
    TTamoFlashLibrary &Library;
};

TEST_F(ProgramThread, WorkerThatEndsRightAfterItsDoneSignalKeepsItsStatus) {
    // The job is still running when the UI side first looks for the done signal; by the time it
    // sees the worker's end, the done signal has come too, and the device's status counts.
    Tamo.OnProgram = [](int32_t) { std::this_thread::sleep_for(20ms); };
    Tamo.ProgramStatus[7] = 0;
    TLateNoticedThread thread(Tamo, Log);
    EXPECT_EQ(Program(thread), 0);
}

TEST_F(ProgramThread, LongJobLetsTheUiThreadProcessItsEventsAndShowsEveryLineAtOnce) {
    // The job prints a line and goes on only once a UI timer has seen it in the log, which
    // can only happen while the UI thread processes its events during the job.
    constexpr int Lines = 20;
    TAutoResetEvent seen;
    std::atomic<bool> stalled{false};
    Tamo.OnProgram = [&](int32_t) {
        for (int i = 0; i < Lines; ++i) {
            Tamo.Print(("line " + std::to_string(i) + "\n").c_str());
            if (seen.Wait(10s) != TAutoResetEvent::TWaitResult::Signaled)
                stalled = true;
        }
    };
    size_t shown = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (Log.Lines.size() > shown) {
            shown = Log.Lines.size();
            seen.Set();
        }
    });
    timer.start(1ms);

    TTamoThread thread(Tamo, 7, Log);
    EXPECT_EQ(Program(thread), 0);
    EXPECT_FALSE(stalled);
    ASSERT_EQ(Log.Lines.size(), size_t(Lines));
    EXPECT_EQ(Log.Lines.front(), "line 0");
    EXPECT_EQ(Log.Lines.back(), "line 19");
}

TEST_F(ProgramThread, HandingOffOnePieceCostsFarLessThanTheTenMillisecondTick) {
    // Were each piece held until the UI thread's next 10-ms tick, N pieces would take about
    // N x 10 ms; shown at once, they take a small part of a millisecond each. The machine is
    // shared, so the best of a few jobs counts.
    constexpr int Pieces = 100;
    constexpr auto TickBound = Pieces * 10ms;
    Tamo.OnProgram = [&](int32_t) {
        for (int i = 0; i < Pieces; ++i)
            Tamo.Print("step\n");
    };
    auto best = std::chrono::steady_clock::duration::max();
    for (int attempt = 0; attempt < 3 && best >= TickBound / 10; ++attempt) {
        Log.Lines.clear();
        TTamoThread thread(Tamo, 7, Log);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Program(thread), 0);
        best = std::min(best, std::chrono::steady_clock::now() - start);
        EXPECT_EQ(Log.Lines.size(), size_t(Pieces));
    }
    EXPECT_LT(best, TickBound / 10)
        << "average hand-off: " << std::chrono::duration<double, std::milli>(best).count() / Pieces
        << " ms";
}

TEST_F(ProgramThread, WorkerThatThrowsInTheLibraryCallCountsAsFailed) {
    Tamo.OnProgram = [&](int32_t) {
        Tamo.Print("Erasing...\n");
        throw std::runtime_error("the device went away");
    };
    TTamoThread thread(Tamo, 7, Log);
    EXPECT_EQ(Program(thread), WorkerFailedStatus);
    EXPECT_EQ(Log.Lines, std::vector<QString>{"Erasing..."});
}

TEST_F(ProgramThread, FailedHandOffCountsAsFailedEvenWhenTheLibraryReportsSuccess) {
    Log.OnChange = [] { throw std::runtime_error("the log cannot grow"); };
    Tamo.OnProgram = [&](int32_t) {
        Tamo.Print("first\n");
        Tamo.Print("second\n");
    };
    TTamoThread thread(Tamo, 7, Log);
    EXPECT_EQ(Program(thread), WorkerFailedStatus);
    EXPECT_EQ(Tamo.Log.Calls(), std::vector<std::string>{"DoProgram(7)"});
}

TEST_F(ProgramThread, OnlyTheRunningWorkersOutputIsShown) {
    PrintfCallback("before any worker\n");
    PrintfCallback(nullptr);
    Tamo.OnProgram = [&](int32_t) {
        std::thread other([&] { Tamo.Print("from another thread\n"); });
        other.join();
        Tamo.Print("from the worker\n");
    };
    TTamoThread thread(Tamo, 7, Log);
    EXPECT_EQ(Program(thread), 0);
    PrintfCallback("after the worker\n");
    EXPECT_EQ(Log.Lines, std::vector<QString>{"from the worker"});
}

TEST_F(ProgramThread, WorkerNeverLetStartEndsWithoutItsJobWhenReleased) {
    {
        TTamoThread thread(Tamo, 7, Log);
        thread.start();
        EXPECT_EQ(thread.DoneEvent.Wait(10s), TAutoResetEvent::TWaitResult::Signaled); // ready
    }
    EXPECT_TRUE(Tamo.Log.Calls().empty());
}

TEST_F(ProgramThread, WorkerReleasedWhileItPrintsHasItsOutputShownUntilItEnds) {
    // As when an exception leaves the run while a worker is in the library call: releasing the
    // worker waits for it and keeps serving its hand-offs, so neither side waits for the other.
    Tamo.OnProgram = [&](int32_t) {
        for (const char *line : {"one\n", "two\n", "three\n"})
            Tamo.Print(line);
    };
    {
        TTamoThread thread(Tamo, 7, Log);
        const TCurrentProgramThreadGuard current(thread);
        thread.start();
        thread.DoneEvent.Wait(); // ready
        thread.SignalStart();
    }
    EXPECT_EQ(Log.Lines, (std::vector<QString>{"one", "two", "three"}));
}

} // namespace
