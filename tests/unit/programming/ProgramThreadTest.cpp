// The worker hand-shake and the hand-off of the libraries' output to the UI thread.
#include "DemoBench.h"
#include "HostedFlashLibraries.h"
#include "ImportedLibraries.h"
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TFakeFlashLibraries.h"
#include "TFlashHost.h"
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
#include <optional>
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
        RunLog.emplace(Log); // as during a programming run
    }
    void TearDown() override {
        RunLog.reset();
        EXPECT_EQ(CurrentProgramThread.load(), nullptr);
        EXPECT_EQ(CurrentProgressLog.load(), nullptr);
    }

    // What the programming run does with one worker.
    int32_t Program(TProgramThread &thread) {
        const TCurrentProgramThreadGuard current(thread);
        return ProgramNonblocking(thread, View);
    }

    TCallLog Events;
    TRecordingView View{Events};
    TVectorLog Log;
    std::optional<TCurrentProgressLogGuard> RunLog;
    TFakeTamoFlash Tamo;
    TFakeOrbelFlash Orbel;
};

TEST_F(ProgramThread, JobThatReturnsAtOnceGoesThroughTheHandShake) {
    Tamo.ProgramStatus[7] = 5;
    TTamoThread tamo(Tamo, 7);
    EXPECT_EQ(Program(tamo), 5);
    EXPECT_EQ(Tamo.Log.Calls(), std::vector<std::string>{"DoProgram(7)"});

    TOrbelThread orbel(Orbel, "qcanyr", 3);
    EXPECT_EQ(Program(orbel), 0);
    EXPECT_EQ(Orbel.Log.Calls(), std::vector<std::string>{R"(DoProgramOrbel("qcanyr", 3))"});

    EXPECT_EQ(Events.Calls(),
              (std::vector<std::string>{"DisableBackAndProgram()", "DisableBackAndProgram()"}));
}

TEST_F(ProgramThread, WorkerThatEndsRightAfterItsDoneSignalKeepsItsStatus) {
    // The job is still running when the UI side starts to wait; the done signal comes just before
    // the worker's end, and the device's status counts.
    Tamo.OnProgram = [](int32_t) { std::this_thread::sleep_for(20ms); };
    Tamo.ProgramStatus[7] = 0;
    TTamoThread thread(Tamo, 7);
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

    TTamoThread thread(Tamo, 7);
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
        TTamoThread thread(Tamo, 7);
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
    TTamoThread thread(Tamo, 7);
    EXPECT_EQ(Program(thread), WorkerFailedStatus);
    EXPECT_EQ(Log.Lines, std::vector<QString>{"Erasing..."});
}

TEST_F(ProgramThread, FailedHandOffCountsAsFailedEvenWhenTheLibraryReportsSuccess) {
    Log.OnChange = [] { throw std::runtime_error("the log cannot grow"); };
    Tamo.OnProgram = [&](int32_t) {
        Tamo.Print("first\n");
        Tamo.Print("second\n");
    };
    TTamoThread thread(Tamo, 7);
    EXPECT_EQ(Program(thread), WorkerFailedStatus);
    EXPECT_EQ(Tamo.Log.Calls(), std::vector<std::string>{"DoProgram(7)"});
}

// The flash libraries in their host (the real host over the stand-ins): while the worker waits
// for its call, the UI thread reads the pieces from the host itself. The log gets every piece in
// order, and a piece that the log cannot take still fails the device.
TEST_F(ProgramThread, HostedPiecesReachTheLogInOrderAndAFailedJoinFailsTheDevice) {
    TDemoBench standIns;
    ASSERT_TRUE(standIns.Enter());
    ASSERT_TRUE(standIns.WriteBenchText(
        QStringLiteral("[Bench Device]\nname=Velmora Bench Device\ndriver=qcany\nhardware_type=48\n"
                       "card=0\nserial=10000\nfirmware=3.4.12\nean=0x30004417:0x00000073\n"
                       "program_ms=0\nprogress_updates=30\n")));
    TFlashHost host;
    THostedOrbelFlashLibrary orbel(host);
    ASSERT_EQ(orbel.register_printf_callback_orbel(PrintfCallback), 0);
    ASSERT_EQ(orbel.SetFilenameOrbel("orbelflash.ini"), 0);

    TOrbelThread thread(orbel, "qcany", 0);
    EXPECT_EQ(Program(thread), 0);
    ASSERT_GE(Log.Lines.size(), 4u);
    EXPECT_TRUE(Log.Lines.front().startsWith(QStringLiteral("Programming card 0 from ")));
    EXPECT_EQ(Log.Lines[1], QStringLiteral("Erasing flash... done"));
    EXPECT_TRUE(Log.Lines[2].startsWith(QStringLiteral("\rWriting block 1/30\r")));
    EXPECT_TRUE(Log.Lines[2].endsWith(QStringLiteral("Writing block 30/30\r")));
    EXPECT_TRUE(Log.Lines.back().startsWith(QStringLiteral("Card 0 now runs firmware ")));

    Log.OnChange = [] { throw std::runtime_error("the log cannot grow"); };
    TOrbelThread again(orbel, "qcany", 0);
    EXPECT_EQ(Program(again), WorkerFailedStatus);
    ASSERT_TRUE(again.Error());
    try {
        std::rethrow_exception(again.Error());
    } catch (const std::exception &error) {
        EXPECT_STREQ(error.what(), "the log cannot grow");
    }
    EXPECT_NE(host.Pid(), 0); // the host itself is sound and serves on
}

TEST_F(ProgramThread, EveryThreadsOutputDuringARunIsShownInTheOrderPrinted) {
    // Library threads besides the worker print too; on the UI thread a piece is joined at once.
    PrintfCallback(nullptr);
    PrintfCallback("on the UI thread\n");
    Tamo.OnProgram = [&](int32_t) {
        Tamo.Print("from the worker, ");
        std::thread other([&] { Tamo.Print("from another thread, "); });
        other.join();
        Tamo.Print("from the worker again\n");
    };
    TTamoThread thread(Tamo, 7);
    EXPECT_EQ(Program(thread), 0);
    PrintfCallback("after the worker\n");
    EXPECT_EQ(Log.Lines,
              (std::vector<QString>{"on the UI thread",
                                    "from the worker, from another thread, from the worker again",
                                    "after the worker"}));
}

TEST_F(ProgramThread, ThreadsPrintingAtOnceHandOffWholePiecesEachInItsOwnOrder) {
    // Several library threads print at the same time: every piece arrives whole, and each
    // thread's pieces keep their order.
    constexpr int Threads = 4;
    constexpr int Pieces = 200;
    Tamo.OnProgram = [&](int32_t) {
        std::vector<std::thread> printers;
        for (int t = 0; t < Threads; ++t)
            printers.emplace_back([&, t] {
                for (int i = 0; i < Pieces; ++i)
                    Tamo.Print(("t" + std::to_string(t) + " " + std::to_string(i) + "\n").c_str());
            });
        for (std::thread &printer : printers)
            printer.join();
    };
    TTamoThread thread(Tamo, 7);
    EXPECT_EQ(Program(thread), 0);
    ASSERT_EQ(Log.Lines.size(), size_t(Threads * Pieces));
    std::vector<int> next(Threads, 0);
    for (const QString &line : Log.Lines) {
        const QStringList parts = line.mid(1).split(u' ');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const int t = parts[0].toInt();
        ASSERT_EQ(parts[1].toInt(), next[size_t(t)]++) << line.toStdString();
    }
}

TEST_F(ProgramThread, EachPieceIsInTheLogBeforeTheLibraryGoesOn) {
    // The worker's print returns only once the UI thread has joined the piece.
    std::atomic<int> joined{0};
    Log.OnChange = [&] { ++joined; };
    int late = 0;
    Tamo.OnProgram = [&](int32_t) {
        for (int i = 1; i <= 50; ++i) {
            Tamo.Print(("piece " + std::to_string(i) + "\n").c_str());
            if (joined.load() != i)
                ++late;
        }
    };
    TTamoThread thread(Tamo, 7);
    EXPECT_EQ(Program(thread), 0);
    EXPECT_EQ(late, 0);
    EXPECT_EQ(Log.Lines.size(), 50u);
}

TEST_F(ProgramThread, OutsideARunNothingIsShown) {
    RunLog.reset();
    PrintfCallback("before the run\n");
    Tamo.OnProgram = [&](int32_t) { Tamo.Print("no run\n"); };
    TTamoThread thread(Tamo, 7);
    EXPECT_EQ(Program(thread), 0);
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(ProgramThread, CharacterSplitAcrossPiecesJoinsAndNothingIsLostAtTheEnd) {
    Tamo.OnProgram = [&](int32_t) {
        Tamo.Print("Gr\xC3"); // UTF-8 "Grüße", split inside the ü
        Tamo.Print("\xBC\xC3\x9F"
                   "e\n");
        Tamo.Print("Men\xFC\n"); // Windows-1252
        Tamo.Print("Caf\xE9");   // the device's last piece ends in Windows-1252 é
    };
    TTamoThread thread(Tamo, 7);
    EXPECT_EQ(Program(thread), 0);
    EXPECT_EQ(Log.Lines, (std::vector<QString>{QStringLiteral("Grüße"), QStringLiteral("Menü"),
                                               QStringLiteral("Café")}));
}

TEST_F(ProgramThread, WorkerNeverLetStartEndsWithoutItsJobWhenReleased) {
    {
        TTamoThread thread(Tamo, 7);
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
        TTamoThread thread(Tamo, 7);
        const TCurrentProgramThreadGuard current(thread);
        thread.start();
        thread.DoneEvent.Wait(); // ready
        thread.SignalStart();
    }
    EXPECT_EQ(Log.Lines, (std::vector<QString>{"one", "two", "three"}));
}

} // namespace
