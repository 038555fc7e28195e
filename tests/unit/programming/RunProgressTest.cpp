// Where each device of a run stands, followed through a real run over recording libraries: the
// stages in order, the percentage read from the library's output, and a log that is the same
// with the progress between the run and it as without.
#include "ProgressLog.h"
#include "TCurrentDirectory.h"
#include "TFakeFlashLibraries.h"
#include "TProgrammingRun.h"
#include "TRecordingView.h"
#include "TRunObserverList.h"
#include "TRunProgress.h"
#include "TUiThreadCall.h"
#include "TVectorLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RunProgress : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Package.isValid());
        const fs::path home = fs::canonical(fs::path(Package.path().toStdString()));
        fs::create_directory(home / "dune");
        TCurrentDirectory::Set(home);
        // Row 0: writes in four counted blocks; row 1 (unchecked); row 2: fails while writing.
        View.Rows.push_back({"7", "qcanl", true, "Leaf", "1007"});
        View.Rows.push_back({"8", "qcanl", false, "Idle", "1008"});
        View.Rows.push_back({"9", "qcanl", true, "Dune", "1009"});
        Tamo.Identities[7] = {11, 12, 13};
        Tamo.Identities[9] = {11, 12, 13};
        Tamo.Fits("dune\\tamoflash.ini", 11);
        Tamo.ProgramStatus[9] = 5;
        Tamo.OnProgram = [this](int32_t card) {
            Tamo.Print("Programming card\n");
            Tamo.Print("Erasing...");
            Tamo.Print(" done\n");
            if (card == 9) {
                Tamo.Print("Writing 30%");
                Tamo.Print(" 20%\n");
                return;
            }
            for (int block = 1; block <= 4; ++block)
                Tamo.Print(("\rWriting block " + std::to_string(block) + "/4").c_str());
            Tamo.Print("\r\nVerifying 100%\n");
        };
    }

    const TCurrentDirectoryGuard ReturnAfterTest;
    QTemporaryDir Package;
    TUiThreadCall UiThread;
    TCallLog Events;
    TRecordingView View{Events};
    TRecordingTone Tone{Events};
    TFakeTamoFlash Tamo;
    TFakeOrbelFlash Orbel;
};

TEST_F(RunProgress, FollowsEachDeviceAndLeavesTheLogAsItIs) {
    // The log of the same run without the progress between.
    TVectorLog plainLog;
    {
        TProgrammingRun run(View, plainLog, Tamo, Orbel, Tone);
        run.Run();
    }
    ASSERT_FALSE(plainLog.Lines.empty());

    TVectorLog log;
    TRunProgress progress(View, log);
    std::map<int, std::vector<QString>> states;
    std::map<int, std::vector<int>> bars;
    int starts = 0;
    progress.RunStarting = [&] {
        ++starts;
        EXPECT_EQ(progress.Count(), 2);
    };
    progress.DeviceChanged = [&](int index) {
        const TDeviceProgress &device = progress.Devices().at(size_t(index));
        std::vector<QString> &seen = states[device.Row];
        if (seen.empty() || seen.back() != device.StateText())
            seen.push_back(device.StateText());
        bars[device.Row].push_back(device.BarValue());
        EXPECT_GE(progress.Position(), 1);
        EXPECT_LE(progress.Position(), 2);
    };
    int verified = 0;
    progress.ListVerified = [&] {
        ++verified;
        progress.SetVerdict(0, {QStringLiteral("updated"), QStringLiteral("updated"), true,
                                QStringLiteral("Leaf, serial 1007: 1.0.0 \u2192 1.0.1, updated"),
                                QStringLiteral("1.0.0 \u2192 1.0.1")});
    };
    TRunObserverList observers{&progress};
    TProgrammingRun run(View, progress, Tamo, Orbel, Tone, nullptr, &observers);
    run.Run();

    EXPECT_EQ(log.Lines, plainLog.Lines);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(verified, 1);
    EXPECT_FALSE(progress.Running());
    EXPECT_TRUE(progress.RestartPass());
    // The words name the device's own count; the bar weighs the phases (30, 50, 70, 90 %).
    EXPECT_EQ(states[0], (std::vector<QString>{"preparing", "programming", "erasing", "writing",
                                               "writing 25 %", "writing 50 %", "writing 75 %",
                                               "writing 100 %", "verifying 100 %", "written",
                                               "restarting", "restarted", "updated"}));
    // The second device fails: its bar stays where its output left it; the run failed, so no
    // verdict was given here but the stage it reached.
    EXPECT_EQ(states[2],
              (std::vector<QString>{"preparing", "programming", "erasing", "writing 30 %",
                                    "programming failed", "restarting", "restarted"}));
    EXPECT_EQ(states.count(1), 0u);
    for (const auto &[row, values] : bars) {
        SCOPED_TRACE(row);
        int last = 0;
        for (const int value : values) {
            if (value < 0)
                continue; // busy
            EXPECT_GE(value, last);
            last = value;
        }
    }
    EXPECT_EQ(bars[0].back(), 100);
    EXPECT_EQ(progress.Devices().at(0).Verdict.Summary,
              QStringLiteral("Leaf, serial 1007: 1.0.0 \u2192 1.0.1, updated"));
}

// A row checked while the run goes (Ctrl+A) is taken by the run and joins the progress.
TEST_F(RunProgress, RowCheckedDuringTheRunJoins) {
    TVectorLog log;
    TRunProgress progress(View, log);
    Tamo.OnProgram = [this](int32_t card) {
        if (card == 7)
            UiThread.Run([this] { View.Rows[1].Checked = true; });
    };
    std::vector<int> added;
    progress.DeviceChanged = [&](int index) {
        if (index >= 2 && added.empty())
            added.push_back(progress.Devices().at(size_t(index)).Row);
    };
    TRunObserverList observers{&progress};
    TProgrammingRun run(View, progress, Tamo, Orbel, Tone, nullptr, &observers);
    run.Run();
    EXPECT_EQ(added, std::vector<int>{1});
    ASSERT_EQ(progress.Count(), 3);
    EXPECT_EQ(progress.Devices().at(2).Stage, TDeviceStage::Restarted);
}

// A device that sends nothing says so once its silence is long, each second, with the silence
// after which its call is given up; its next output ends that at once.
TEST_F(RunProgress, ASilentDeviceSaysHowLongAndWhenItIsGivenUp) {
    View.Rows[2].Checked = false;
    TVectorLog log;
    TRunProgress progress(View, log);
    std::optional<TRunProgress::TSilence> silence;
    progress.Silence = [&] { return silence; };
    std::vector<QString> states;
    progress.DeviceChanged = [&](int index) {
        const QString state = progress.Devices().at(size_t(index)).StateText();
        if (states.empty() || states.back() != state)
            states.push_back(state);
    };
    Tamo.OnProgram = [&](int32_t) {
        Tamo.Print("Erasing...");
        UiThread.Run([&] {
            for (const qint64 ms : {29999, 30000, 30400, 31000, 605000}) {
                silence = TRunProgress::TSilence{ms, 600000};
                progress.Tick();
            }
        });
        Tamo.Print(" done\n");
        UiThread.Run([&] {
            silence = TRunProgress::TSilence{0, 600000}; // as the host says after output
            progress.Tick();
        });
    };
    TRunObserverList observers{&progress};
    TProgrammingRun run(View, progress, Tamo, Orbel, Tone, nullptr, &observers);
    run.Run();

    EXPECT_EQ(states, (std::vector<QString>{"preparing", "programming", "erasing",
                                            "no output for 0:30 (gives up at 10:00)",
                                            "no output for 0:31 (gives up at 10:00)",
                                            "no output for 10:05 (gives up at 10:00)", "erasing",
                                            "written", "restarting", "restarted"}));
}

} // namespace
