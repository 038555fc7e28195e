// The programming run against recording flash libraries, a recording view and tone, in a
// firmware package laid out in a temporary folder.
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TCurrentDirectory.h"
#include "TFakeFlashLibraries.h"
#include "TFlashHostFault.h"
#include "TProgrammingRun.h"
#include "TRecordingView.h"
#include "TStopSignals.h"
#include "TUiThreadCall.h"
#include "TVectorLog.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TCalls = std::vector<std::string>;

// Appended to each expected view or tone event made while the cursor is overridden, that is from
// the first status text up to End. Library calls are recorded through Library and never carry it.
const std::string H = " [hourglass]";
// Expected whole inside "ShowInformation(...)" once a run has programmed a PCIe card.
const std::string PowerCycleMessage =
    "When updating PCIe or Mini PCIe devices, a complete shutdown of the computer is required in "
    "order to power cycle the device.";

// Flattens groups of expected events in order, so a whole run's expectation reads as Start, the
// per-device steps, Refresh, the outcome, and End.
TCalls Concat(std::initializer_list<TCalls> parts) {
    TCalls all;
    for (const TCalls &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Steps 1 and 2 of every run.
const TCalls Start = {"SetDoNotUpdateList(true)", "SetCloseBtnEnabled(false)",
                      "SetStatusText(Programming...)" + H, "register_printf_callback_orbel",
                      "register_printf_callback"};
// The status text, one ProcessMessages, four beeps whose first arguments rise (the last lasting
// 400 ms), and then the success navigation.
const TCalls Success = {"SetStatusText(Success!)" + H, "ProcessMessages()" + H,
                        "Beep(523, 200)" + H,          "Beep(659, 200)" + H,
                        "Beep(784, 200)" + H,          "Beep(1046, 400)" + H,
                        "ShowSuccessNavigation()" + H};
// A single 400 ms beep. The 100 ms "Beep(262, 100)" seen in the per-device steps marks one
// device's failure and is not part of this group.
const TCalls Failure = {"SetStatusText(Failure!)" + H, "ProcessMessages()" + H,
                        "Beep(262, 400)" + H};
// The closing refresh after the restart pass, before the outcome: the list is rebuilt for it
// alone and frozen again while the outcome shows.
const TCalls Refresh = {"SetDoNotUpdateList(false)" + H, "RefreshDeviceList()" + H,
                        "SetDoNotUpdateList(true)" + H};
// The cursor is back before the list is released.
const TCalls End = {"SetDoNotUpdateList(false)", "SetCloseBtnEnabled(true)"};

// A temporary package with the morbel, pcie, dune and dunev2 set folders is made the current
// directory. The fakes, the view and the tone all record into Events, so one list shows the order
// in which everything happened.
class ProgrammingRun : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Package.isValid());
        // Made canonical so that the fs::current_path comparison in TearDown and fs::relative in
        // Library are not thrown off by a linked temporary path.
        Home = fs::canonical(fs::path(Package.path().toStdString()));
        for (const char *sub : {"morbel", "pcie", "dune", "dunev2"})
            fs::create_directory(Home / sub);
        // The run changes into a set's folder for the library calls. Home is where it must return
        // to, as TearDown checks.
        TCurrentDirectory::Set(Home);
        // Library calls join the view's events by name, in the order they are made.
        Tamo.OnCall = [this](const std::string &name) { Library(name); };
        Orbel.OnCall = [this](const std::string &name) { Library(name); };
    }
    void TearDown() override {
        // Whatever failed, after every test the run must have restored the directory, the cursor,
        // the list-update flag, its running state and the current worker.
        EXPECT_EQ(fs::current_path(), Home);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(View.DoNotUpdateList);
        EXPECT_FALSE(Run.IsRunning());
        EXPECT_EQ(CurrentProgramThread.load(), nullptr);
    }

    // Records each call. For the four calls that name or program firmware it also records the
    // folder they ran in, relative to Home; "." is the package root.
    void Library(const std::string &name) {
        Events.Add(name);
        if (name == "SetFilename" || name == "DoProgram" || name == "SetFilenameOrbel" ||
            name == "DoProgramOrbel")
            Directories.Add(name + " in " + fs::relative(fs::current_path(), Home).string());
    }

    // The row shows "Device <card>" with the serial 1000<card>.
    void AddRow(const char *card, const char *driver, bool checked = true) {
        // For example, AddRow("7", "qcanl") adds card "7" named "Device 7" with serial "10007",
        // which the log lines quote as "Device 7, serial 10007".
        const QString name = QStringLiteral("Device ") + card;
        View.Rows.push_back({card, driver, checked, name, QStringLiteral("1000") + card});
    }

    // Runs an action on the UI thread from the worker, as a user's key press would arrive
    // there while a device is being programmed.
    void OnUiThread(std::function<void()> action) { UiThread.Run(std::move(action)); }

    // Declared first, so it is built before SetUp changes the directory and destroyed after every
    // other member.
    const TCurrentDirectoryGuard ReturnAfterTest;
    QTemporaryDir Package;
    fs::path Home;
    TUiThreadCall UiThread;
    TCallLog Events;
    TCallLog Directories;
    TRecordingView View{Events};
    TRecordingTone Tone{Events};
    TVectorLog Log;
    TFakeTamoFlash Tamo;
    TFakeOrbelFlash Orbel;
    // Declared last because members are built in declaration order, so everything Run is built
    // from already exists.
    TProgrammingRun Run{View, Log, Tamo, Orbel, Tone};
};

TEST_F(ProgrammingRun, DeviceWhoseSetIsInDuneIsProgrammedThereAndRestarted) {
    AddRow("7", "qcanl");
    // The fake identifies card 7 as 11, 12, 13, and those three numbers reappear in every matchIni
    // call.
    Tamo.Identities[7] = {11, 12, 13};
    // Only the dune set matches 11, so the root set is tried, then dune, and the search stops
    // there without asking dunev2.
    Tamo.Fits("dune\\tamoflash.ini", 11);
    Tamo.OnProgram = [this](int32_t) {
        Tamo.Print("Erasing");
        Tamo.Print("...");
        Tamo.Print(" done\n");
    };
    // An earlier run left its last line open. The expected log shows that this run's first piece
    // starts a new line rather than extending that one.
    Log.Lines = {"line of an earlier run"};
    LineOpen = true;

    Run.Run();

    // The restart of device 7 follows its programming and comes before Refresh.
    // DisableBackAndProgram comes directly before DoProgram.
    EXPECT_EQ(Events.Calls(),
              Concat({Start,
                      {"SetStatusText(Programming device 7...)" + H, "GetEan", "matchIni",
                       "matchIni", "SetFilename", "DisableBackAndProgram()" + H, "DoProgram",
                       "SetStatusText(Restarting device 7...)" + H, "cleanup_and_reset"},
                      Refresh,
                      Success,
                      End}));
    // SetFilename names the bare "tamoflash.ini" even though the match was on
    // "dune\\tamoflash.ini". Directories shows the call is made with dune as the current folder,
    // so the run enters the set's folder first.
    EXPECT_EQ(Tamo.Log.Calls(),
              (TCalls{"register_printf_callback(callback)", "GetEan(7)",
                      R"(matchIni("tamoflash.ini", 11, 12, 13))",
                      R"(matchIni("dune\\tamoflash.ini", 11, 12, 13))",
                      R"(SetFilename("tamoflash.ini"))", "DoProgram(7)", "cleanup_and_reset(7)"}));
    EXPECT_EQ(Orbel.Log.Calls(), TCalls{"register_printf_callback_orbel(callback)"});
    EXPECT_EQ(Directories.Calls(), (TCalls{"SetFilename in dune", "DoProgram in dune"}));
    EXPECT_EQ(Log.Lines, (std::vector<QString>{"line of an earlier run", "Erasing... done"}));
}

TEST_F(ProgrammingRun, DevicesWhoseSetIsOnlyInPcieAskForOnePowerCycleAfterSuccess) {
    AddRow("1", "qcany");
    AddRow("2", "qcanyr");
    Orbel.Identities[1] = {5, 50};
    Orbel.Identities[2] = {6, 60};
    // Both sets are only in pcie, so each device walks root, morbel and pcie before it finds its
    // match.
    Orbel.Fits("pcie\\orbelflash.ini", 5);
    Orbel.Fits("pcie\\orbelflash.ini", 6);

    Run.Run();

    const TCalls device1 = {"SetStatusText(Programming device 1...)" + H,
                            "GetEanOrbel",
                            "matchIniOrbel",
                            "matchIniOrbel",
                            "matchIniOrbel",
                            "SetFilenameOrbel",
                            "DisableBackAndProgram()" + H,
                            "DoProgramOrbel"};
    // Device 2's steps are the same as device 1's except for the status text.
    TCalls device2 = device1;
    device2[0] = "SetStatusText(Programming device 2...)" + H;
    // Every device is programmed before any is restarted. The power-cycle notice is shown once for
    // both, after Success and while the list is still frozen.
    EXPECT_EQ(Events.Calls(),
              Concat({Start,
                      device1,
                      device2,
                      {"SetStatusText(Restarting device 1...)" + H, "cleanup_and_reset_orbel",
                       "SetStatusText(Restarting device 2...)" + H, "cleanup_and_reset_orbel"},
                      Refresh,
                      Success,
                      {"ShowInformation(" + PowerCycleMessage + ") list frozen" + H},
                      End}));
    EXPECT_EQ(Directories.Calls(), (TCalls{"SetFilenameOrbel in pcie", "DoProgramOrbel in pcie",
                                           "SetFilenameOrbel in pcie", "DoProgramOrbel in pcie"}));
    EXPECT_EQ(Orbel.Log.Calls(),
              (TCalls{"register_printf_callback_orbel(callback)", R"(GetEanOrbel("qcany", 1))",
                      R"(matchIniOrbel("orbelflash.ini", 5, 50))",
                      R"(matchIniOrbel("morbel\\orbelflash.ini", 5, 50))",
                      R"(matchIniOrbel("pcie\\orbelflash.ini", 5, 50))",
                      R"(SetFilenameOrbel("orbelflash.ini"))", R"(DoProgramOrbel("qcany", 1))",
                      R"(GetEanOrbel("qcanyr", 2))", R"(matchIniOrbel("orbelflash.ini", 6, 60))",
                      R"(matchIniOrbel("morbel\\orbelflash.ini", 6, 60))",
                      R"(matchIniOrbel("pcie\\orbelflash.ini", 6, 60))",
                      R"(SetFilenameOrbel("orbelflash.ini"))", R"(DoProgramOrbel("qcanyr", 2))",
                      R"(cleanup_and_reset_orbel("qcany", 1))",
                      R"(cleanup_and_reset_orbel("qcanyr", 2))"}));
}

// A PCIe card that took its firmware needs the shutdown whatever happened to the devices after
// it; one whose programming failed does not.
TEST_F(ProgrammingRun, PowerCycleNoticeFollowsAFailureOnceOnlyWhenAPcieCardWasProgrammed) {
    // PcieStatus is what DoProgramOrbel returns for card 1: 0 counts as programmed and 3 as
    // failed.
    struct TCase {
        const char *Name;
        int32_t PcieStatus;
        bool Notice;
    };
    for (const TCase &c :
         {TCase{"programmed", 0, true}, TCase{"its programming failed", 3, false}}) {
        SCOPED_TRACE(c.Name);
        Events.Clear();
        View.Rows.clear();
        AddRow("1", "qcany");
        AddRow("2", "qcanl"); // no set fits it
        Orbel.Identities[1] = {5, 50};
        Orbel.Fits("pcie\\orbelflash.ini", 5);
        Orbel.ProgramStatus[1] = c.PcieStatus;

        Run.Run();

        // Device 2 fails in both cases, so only whether card 1 took its firmware decides whether
        // the notice appears.
        EXPECT_EQ(View.StatusText, "Failure!");
        const TCalls events = Events.Calls();
        const auto failure = std::find(events.begin(), events.end(), Failure.front());
        ASSERT_NE(failure, events.end());
        // After the outcome, once, while the list is still frozen.
        const std::string notice = "ShowInformation(" + PowerCycleMessage + ") list frozen" + H;
        // With status 3 the notice must be absent from the whole run, not only from after Failure.
        EXPECT_EQ(std::count(events.begin(), events.end(), notice), c.Notice ? 1 : 0);
        const TCalls afterwards =
            c.Notice ? Concat({Failure, {notice}, End}) : Concat({Failure, End});
        // Everything from the failure status text onward must be exactly Failure, the notice if it
        // is due, and End, with nothing in between.
        EXPECT_EQ(TCalls(failure, events.end()), afterwards);
    }
}

// The record's verification decides with the run's own steps: a run whose every call succeeded
// still fails when a device does not verify, and the outcome is decided after the refresh.
TEST_F(ProgrammingRun, AnUnverifiedDeviceFailsARunWhoseCallsAllSucceeded) {
    // This observer records that it was asked and answers with Verifies. The run takes that answer
    // as whether the devices verified.
    class TVerifier : public TRunObserver {
    public:
        explicit TVerifier(TCallLog &events) : Events(events) {}
        bool Verifies = false;
        bool ListRefreshed(bool listRead) override {
            Events.Add(std::string("ListRefreshed(") + (listRead ? "true" : "false") + ")");
            return Verifies;
        }
        void OutcomeShown(bool success, bool) override {
            Events.Add(std::string("OutcomeShown(") + (success ? "true" : "false") + ")");
        }

    private:
        TCallLog &Events;
    };
    for (const bool verifies : {false, true}) {
        SCOPED_TRACE(verifies);
        Events.Clear();
        View.Rows.clear();
        AddRow("7", "qcanl");
        Tamo.Identities[7] = {11, 12, 13};
        Tamo.Fits("tamoflash.ini", 11);
        TVerifier verifier(Events);
        verifier.Verifies = verifies;
        // A run of its own is needed to pass the observer; the fixture's Run has none.
        TProgrammingRun run(View, Log, Tamo, Orbel, Tone, nullptr, &verifier);

        run.Run();

        const TCalls events = Events.Calls();
        // Refresh.back() is the list being frozen again after the refresh. The observer must be
        // asked right after it and told the outcome before anything else.
        const auto refreshed = std::find(events.begin(), events.end(), Refresh.back());
        ASSERT_NE(refreshed, events.end());
        const std::string flag = verifies ? "true" : "false";
        EXPECT_EQ(TCalls(refreshed + 1, refreshed + 3),
                  (TCalls{"ListRefreshed(true)", "OutcomeShown(" + flag + ")"}));
        EXPECT_EQ(View.StatusText, verifies ? "Success!" : "Failure!");
        // The outcome's status text, tones and End follow OutcomeShown directly. A false answer
        // alone turns a run with no failed step into Failure.
        EXPECT_EQ(TCalls(refreshed + 3, events.end()), Concat({verifies ? Success : Failure, End}));
    }
}

// A refresh that raises leaves nothing verified: the run fails, is put right, and the error
// reaches the caller once the run is over.
TEST_F(ProgrammingRun, AClosingRefreshThatRaisesFailsTheRunAndIsRaisedAtItsEnd) {
    AddRow("7", "qcanl");
    Tamo.Identities[7] = {11, 12, 13};
    Tamo.Fits("tamoflash.ini", 11);
    // The refresh throws after programming and restarting have gone through.
    View.OnRefresh = [] { throw std::runtime_error("the list cannot be read"); };

    // The exception still reaches the caller of Run, but only after the run has put itself right.
    EXPECT_THROW(Run.Run(), std::runtime_error);

    const TCalls events = Events.Calls();
    // The last eight events are the three of Refresh, the three of Failure and the two of End. The
    // failure is shown, and the list and close button are released, before the throw leaves Run.
    EXPECT_EQ(TCalls(events.end() - 8, events.end()), Concat({Refresh, Failure, End}));
}

// Records each Hold into Events instead of touching process signals, so the test sees when the run
// holds and releases them relative to the view's events.
class THeldSignals : public TStopSignals {
public:
    explicit THeldSignals(TCallLog &events) : Events(events) {}
    void Hold(bool holding) override {
        Events.Add(std::string("Hold(") + (holding ? "true" : "false") + ")");
    }

private:
    TCallLog &Events;
};

// A signal that came while the run held them: the device being written is finished, the next is
// left alone, both are restarted, the run fails, and the window closes at its end. The signals
// are held from the first library call until the outcome is shown.
TEST_F(ProgrammingRun, AStopRequestFinishesTheDeviceBeingWrittenAndLeavesTheRest) {
    THeldSignals held(Events);
    AddRow("7", "qcanl");
    AddRow("8", "qcanl");
    Tamo.Identities[7] = {1, 0, 0};
    Tamo.Identities[8] = {2, 0, 0};
    // Both devices fit the root set, so device 8 would be programmed if the stop did not leave it
    // out.
    Tamo.Fits("tamoflash.ini", 1);
    Tamo.Fits("tamoflash.ini", 2);
    TProgrammingRun run(View, Log, Tamo, Orbel, Tone, nullptr, nullptr, &held);
    // Outside a run RequestStop returns false, telling the signal's receiver that no run will take
    // the request.
    EXPECT_FALSE(run.RequestStop(SIGTERM)); // no run: the caller ends the program itself
    // The signals come in the middle of a line: the notices stand above it, and it goes on.
    Tamo.OnProgram = [&](int32_t) {
        Tamo.Print("Writing 10%");
        // This runs on the UI thread while the worker is mid-line inside DoProgram. The second
        // signal in the same run is also taken (true) and only adds its own notice.
        OnUiThread([&] {
            EXPECT_TRUE(run.RequestStop(SIGTERM));
            EXPECT_TRUE(run.RequestStop(SIGINT));
        });
        Tamo.Print(" 20% done\n");
    };

    run.Run();

    // The first signal is the one remembered; the SIGINT after it does not replace it.
    EXPECT_EQ(run.StopSignal(), SIGTERM);
    // Device 8 gets no GetEan, matchIni or DoProgram, yet both cards get cleanup_and_reset.
    EXPECT_EQ(Tamo.Log.Calls(),
              (TCalls{"register_printf_callback(callback)", "GetEan(7)",
                      R"(matchIni("tamoflash.ini", 1, 0, 0))", R"(SetFilename("tamoflash.ini"))",
                      "DoProgram(7)", "cleanup_and_reset(7)", "cleanup_and_reset(8)"}));
    const TCalls events = Events.Calls();
    // Hold(true) must sit exactly one event after the busy status text, that is before
    // register_printf_callback_orbel.
    EXPECT_EQ(std::find(events.begin(), events.end(), "Hold(true)") -
                  std::find(events.begin(), events.end(), "SetStatusText(Programming...)" + H),
              1);
    const auto released = std::find(events.begin(), events.end(), "Hold(false)");
    ASSERT_NE(released, events.end());
    // The release comes directly after Refresh and Failure, so the outcome is shown while the
    // signals are still held.
    EXPECT_EQ(TCalls(released - Failure.size() - Refresh.size(), released),
              Concat({Refresh, Failure}));
    EXPECT_EQ(View.StatusText, "Failure!");
    // The window closes as the very last event, after the signals are released and End has run.
    EXPECT_EQ(events.back(), "CloseWindow()");
    // Both notices go in as whole lines ahead of "Writing 10%", which stays open and takes " 20%
    // done". Device 8's line comes last.
    EXPECT_EQ(Log.Lines,
              (std::vector<QString>{
                  "The run was asked to stop (SIGTERM): the device being written is finished, no "
                  "other device is programmed, every device is restarted, and then the program "
                  "ends.",
                  "Device 7, serial 10007 is still being written (SIGINT again). Cutting it short "
                  "could leave it unable to start, so the run stops once it is done.",
                  "Writing 10% 20% done",
                  "Device 8, serial 10008 is not programmed: the run was stopped."}));
}

// A signal after the programming pass leaves no device out: the run goes on to its outcome with
// the signals held, says where it is, and closes the window once it is reported.
TEST_F(ProgrammingRun, AStopRequestAfterTheProgrammingPassKeepsTheRunToItsOutcome) {
    // Where the stop arrives: at the first cleanup_and_reset of the restart pass, or during the
    // closing refresh. Each case expects its own first notice line.
    const struct {
        const char *Where;
        const char *Line;
    } cases[] = {
        {"cleanup_and_reset",
         "The run was asked to stop (SIGTERM) while the devices are restarted: every device is "
         "restarted, the run is reported, and then the program ends."},
        {"RefreshDeviceList",
         "The run was asked to stop (SIGTERM) after the devices were restarted: the run is "
         "reported, and then the program ends."},
    };
    AddRow("7", "qcanl");
    Tamo.Identities[7] = {1, 0, 0};
    Tamo.Fits("tamoflash.ini", 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Where);
        Events.Clear();
        Log.Lines.clear();
        THeldSignals held(Events);
        TProgrammingRun run(View, Log, Tamo, Orbel, Tone, nullptr, nullptr, &held);
        const auto stop = [&] {
            EXPECT_TRUE(run.RequestStop(SIGTERM));
            EXPECT_TRUE(run.RequestStop(SIGINT));
        };
        // Replaces the fixture's OnCall but still calls Library, so Events stays complete.
        Tamo.OnCall = [&](const std::string &name) {
            Library(name);
            if (name == c.Where)
                stop();
        };
        // Fires only in the second case, when the closing refresh runs.
        View.OnRefresh = [&] {
            if (std::string(c.Where) == "RefreshDeviceList")
                stop();
        };

        run.Run();

        EXPECT_EQ(run.StopSignal(), SIGTERM);
        // A stop after the programming pass does not change the outcome: this run still reports
        // Success.
        EXPECT_EQ(View.StatusText, "Success!");
        const TCalls events = Events.Calls();
        const auto released = std::find(events.begin(), events.end(), "Hold(false)");
        ASSERT_NE(released, events.end());
        // Success is shown in full just before the release, so the signals stay held through the
        // tones.
        EXPECT_EQ(TCalls(released - Success.size(), released), Success);
        EXPECT_EQ(events.back(), "CloseWindow()");
        // Exactly two lines: the notice for SIGTERM, and the one for SIGINT, whose wording depends
        // on the stage the run has reached.
        ASSERT_EQ(Log.Lines.size(), 2U);
        EXPECT_EQ(Log.Lines[0], c.Line);
        EXPECT_EQ(Log.Lines[1], c.Where == std::string("cleanup_and_reset")
                                    ? "The devices are being restarted (SIGINT again); the "
                                      "program ends once they are."
                                    : "The run is being reported (SIGINT again); the program "
                                      "ends once it is.");
    }
}

TEST_F(ProgrammingRun, DeviceWithoutSetFailsTheRunAndTheNextIsSelectedButOnlyRestarted) {
    AddRow("1", "qcanl");
    AddRow("2", "qcanl");
    Tamo.Identities[1] = {1, 0, 0};
    Tamo.Identities[2] = {2, 0, 0};
    // Device 1's value 1 fits no set, so all three tamo sets (root, dune and dunev2) are tried for
    // it.
    Tamo.Fits("tamoflash.ini", 2);

    Run.Run();

    // Device 1 fails with the short beep. Device 2 is still identified, matched and has its file
    // named, but gets no DisableBackAndProgram or DoProgram. Both devices are restarted.
    EXPECT_EQ(
        Events.Calls(),
        Concat({Start,
                {"SetStatusText(Programming device 1...)" + H, "GetEan", "matchIni", "matchIni",
                 "matchIni", "Beep(262, 100)" + H, "SetStatusText(Programming device 2...)" + H,
                 "GetEan", "matchIni", "SetFilename", "SetStatusText(Restarting device 1...)" + H,
                 "cleanup_and_reset", "SetStatusText(Restarting device 2...)" + H,
                 "cleanup_and_reset"},
                Refresh,
                Failure,
                End}));
    // Device 2's set is in the root, so its SetFilename runs with the package root as the current
    // folder; device 1 never reaches SetFilename.
    EXPECT_EQ(Directories.Calls(), TCalls{"SetFilename in ."});
    EXPECT_EQ(Log.Lines,
              (std::vector<QString>{
                  "No firmware in this package fits Device 1, serial 10001.",
                  "Device 2, serial 10002 is not programmed because an earlier device failed."}));
}

TEST_F(ProgrammingRun, DeviceWithoutSetIsNamedOnALineOfItsOwn) {
    AddRow("1", "qcanl");
    AddRow("2", "qcany");
    Tamo.Identities[1] = {1, 0, 0};
    Tamo.Fits("tamoflash.ini", 1);
    // The piece ends without a line feed, so the line is still open when device 2 fails.
    Tamo.OnProgram = [this](int32_t) { Tamo.Print("Verifying... ok"); }; // left open

    Run.Run();

    // The failure message gets a line of its own instead of extending "Verifying... ok", and it
    // closes behind itself, leaving LineOpen false.
    EXPECT_EQ(Log.Lines,
              (std::vector<QString>{"Verifying... ok",
                                    "No firmware in this package fits Device 2, serial 10002."}));
    EXPECT_FALSE(LineOpen);
    const TCalls events = Events.Calls();
    EXPECT_NE(std::find(events.begin(), events.end(), Failure.front()), events.end());
}

// Start pressed over a list with no checked row (refreshed under the page, for instance):
// no run, no library call, and no success claimed for nothing.
TEST_F(ProgrammingRun, NoCheckedRowIsNoRun) {
    AddRow("1", "qcanl", false);
    AddRow("2", "qcany", false);

    Run.Run();

    // The only event is the status text: no cursor, no list freeze and no close-button change, so
    // there is nothing to undo.
    EXPECT_EQ(Events.Calls(), TCalls{"SetStatusText(No devices are selected.)"});
    EXPECT_TRUE(Tamo.Log.Calls().empty());
    EXPECT_TRUE(Orbel.Log.Calls().empty());
    EXPECT_TRUE(Log.Lines.empty());
}

TEST_F(ProgrammingRun, DeviceOfAnUnknownDriverFailsTheRunAndIsRestarted) {
    // No library serves "qcanx", as the expected log line says, so no identify or match call is
    // made for it.
    AddRow("4", "qcanx");

    Run.Run();

    // Even so, the restart goes through cleanup_and_reset_orbel with the row's driver and card.
    EXPECT_EQ(Events.Calls(),
              Concat({Start,
                      {"SetStatusText(Programming device 4...)" + H, "Beep(262, 100)" + H,
                       "SetStatusText(Restarting device 4...)" + H, "cleanup_and_reset_orbel"},
                      Refresh,
                      Failure,
                      End}));
    EXPECT_EQ(Orbel.Log.Calls().back(), R"(cleanup_and_reset_orbel("qcanx", 4))");
    EXPECT_EQ(Log.Lines, std::vector<QString>{"Device 4, serial 10004 is not programmed: no flash "
                                              "library serves its driver \"qcanx\"."});
}

TEST_F(ProgrammingRun, RowCheckedWhileAWorkerRunsIsProgrammedInTheSameRun) {
    AddRow("1", "qcanl");
    // Row 2 starts unchecked and uses the Orbel driver qcanf.
    AddRow("2", "qcanf", false);
    Tamo.Identities[1] = {1, 0, 0};
    Tamo.Fits("tamoflash.ini", 1);
    Orbel.Identities[2] = {2, 0};
    Orbel.Fits("orbelflash.ini", 2);
    // While card 1 is being programmed, the UI thread checks every row. The expected Orbel calls
    // for card 2 show that the run reads a row's checked state when it reaches that row.
    Tamo.OnProgram = [this](int32_t) { // Ctrl+A while the first device is programmed
        OnUiThread([this] {
            for (auto &row : View.Rows)
                row.Checked = true;
        });
    };

    Run.Run();

    EXPECT_EQ(Tamo.Log.Calls().back(), "cleanup_and_reset(1)");
    EXPECT_EQ(
        Orbel.Log.Calls(),
        (TCalls{"register_printf_callback_orbel(callback)", R"(GetEanOrbel("qcanf", 2))",
                R"(matchIniOrbel("orbelflash.ini", 2, 0))", R"(SetFilenameOrbel("orbelflash.ini"))",
                R"(DoProgramOrbel("qcanf", 2))", R"(cleanup_and_reset_orbel("qcanf", 2))"}));
    // Both devices were programmed and restarted, so the run reports Success.
    EXPECT_EQ(View.StatusText, "Success!");
}

TEST_F(ProgrammingRun, QcanfDeviceIgnoresAMorbelMatch) {
    AddRow("1", "qcanf");
    Orbel.Identities[1] = {3, 30};
    // The only fitting set is in morbel. For qcanf a morbel match does not count, so the search
    // goes on to pcie and then fails.
    Orbel.Fits("morbel\\orbelflash.ini", 3);

    Run.Run();

    EXPECT_EQ(Orbel.Log.Calls(),
              (TCalls{"register_printf_callback_orbel(callback)", R"(GetEanOrbel("qcanf", 1))",
                      R"(matchIniOrbel("orbelflash.ini", 3, 30))",
                      R"(matchIniOrbel("morbel\\orbelflash.ini", 3, 30))",
                      R"(matchIniOrbel("pcie\\orbelflash.ini", 3, 30))",
                      R"(cleanup_and_reset_orbel("qcanf", 1))"}));
    // No SetFilenameOrbel or DoProgramOrbel is made, so the device is never programmed.
    EXPECT_TRUE(Directories.Calls().empty());
    EXPECT_EQ(View.StatusText, "Failure!");
}

// A device whose identification fails without writing its values is matched with zeros, never
// with the values of the device before it (whose set would otherwise be chosen for it).
TEST_F(ProgrammingRun, IdentificationValuesAreResetForEveryDevice) {
    for (const char *driver : {"qcany", "qcanl"}) {
        SCOPED_TRACE(driver);
        Tamo.Log.Clear();
        Orbel.Log.Clear();
        Log.Lines.clear();
        View.Rows.clear();
        AddRow("1", driver);
        AddRow("2", driver);
        // Only card 1 has identities. For card 2 the identify call writes nothing, and since 3
        // fits the root set, reusing card 1's values would wrongly match it.
        Orbel.Identities = {{1, {3, 30}}};
        Tamo.Identities = {{1, {3, 30, 2}}};
        Orbel.Fits("orbelflash.ini", 3);
        Tamo.Fits("tamoflash.ini", 3);

        Run.Run();

        // "qcany" goes to the Orbel fake and "qcanl" to the Tamo fake, which the assertion below
        // relies on.
        const bool orbel = std::string(driver) == "qcany";
        const TCalls calls = orbel ? Orbel.Log.Calls() : Tamo.Log.Calls();
        const TCalls secondDevice =
            orbel ? TCalls{R"(GetEanOrbel("qcany", 2))", R"(matchIniOrbel("orbelflash.ini", 0, 0))",
                           R"(matchIniOrbel("morbel\\orbelflash.ini", 0, 0))",
                           R"(matchIniOrbel("pcie\\orbelflash.ini", 0, 0))"}
                  : TCalls{"GetEan(2)", R"(matchIni("tamoflash.ini", 0, 0, 0))",
                           R"(matchIni("dune\\tamoflash.ini", 0, 0, 0))",
                           R"(matchIni("dunev2\\tamoflash.ini", 0, 0, 0))"};
        const auto from = std::find(calls.begin(), calls.end(), secondDevice.front());
        ASSERT_NE(from, calls.end());
        // Four calls, all with zeros: Orbel tries root, morbel and pcie, while Tamo tries root,
        // dune and dunev2.
        EXPECT_EQ(TCalls(from, from + 4), secondDevice);
        EXPECT_EQ(Log.Lines,
                  std::vector<QString>{"No firmware in this package fits Device 2, serial 10002."});
        EXPECT_EQ(View.StatusText, "Failure!");
    }
}

TEST_F(ProgrammingRun, ClosingTheWindowDuringARunLetsTheRunEndAndThenCloses) {
    AddRow("7", "qcanl");
    Tamo.Identities[7] = {1, 0, 0};
    Tamo.Fits("tamoflash.ini", 1);
    bool mayClose = true;
    bool running = false;
    Tamo.OnProgram = [&](int32_t) {
        // The UI thread asks to close while the worker runs. The run reports that it is running
        // and refuses, but remembers the request.
        OnUiThread([&] {
            running = Run.IsRunning();
            mayClose = Run.QueryClose();
        });
        Tamo.Print("still programming\n");
    };

    Run.Run();

    EXPECT_TRUE(running);
    EXPECT_FALSE(mayClose);
    const TCalls events = Events.Calls();
    // The requested close happens only after End, as the last event, once Success has been shown.
    EXPECT_EQ(TCalls(events.end() - 4, events.end()),
              (TCalls{"ShowSuccessNavigation()" + H, "SetDoNotUpdateList(false)",
                      "SetCloseBtnEnabled(true)", "CloseWindow()"}));
    EXPECT_EQ(Tamo.Log.Calls().back(), "cleanup_and_reset(7)");
    EXPECT_EQ(Log.Lines, std::vector<QString>{"still programming"});
    // Once the run is over, closing is allowed again.
    EXPECT_TRUE(Run.QueryClose());
}

TEST_F(ProgrammingRun, CloseAskedForDuringARunHappensAlsoWhenTheFinalRefreshRaises) {
    AddRow("7", "qcanl");
    Tamo.Identities[7] = {1, 0, 0};
    Tamo.Fits("tamoflash.ini", 1);
    // The close is refused while the run goes on, and it is carried out at the run's end despite
    // the throw below.
    Tamo.OnProgram = [&](int32_t) { OnUiThread([&] { EXPECT_FALSE(Run.QueryClose()); }); };
    View.OnRefresh = [] { throw std::runtime_error("The firmware image cannot be read."); };

    EXPECT_THROW(Run.Run(), std::runtime_error);

    const TCalls events = Events.Calls();
    // Even though the refresh throws, the last four events are the failure tone, End and the
    // deferred CloseWindow, all before the exception leaves Run.
    EXPECT_EQ(TCalls(events.end() - 4, events.end()),
              Concat({{Failure.back()}, End, {"CloseWindow()"}}));
    EXPECT_FALSE(Run.IsRunning());
    EXPECT_TRUE(Run.QueryClose());
}

TEST_F(ProgrammingRun, WorkerThatThrowsCountsAsFailedAndTheRunGoesOn) {
    AddRow("7", "qcanl");
    AddRow("8", "qcanl");
    Tamo.Identities[7] = {1, 0, 0};
    Tamo.Identities[8] = {1, 0, 0};
    Tamo.Fits("dune\\tamoflash.ini", 1);
    // Only device 7's DoProgram is actually made. Its throw fails the run, so device 8 is never
    // programmed.
    Tamo.OnProgram = [](int32_t) { throw std::runtime_error("the device went away"); };

    Run.Run();

    // After the worker's failure comes the 100 ms beep. Device 8 is then still identified, matched
    // and has its file named, without being programmed.
    EXPECT_EQ(
        Events.Calls(),
        Concat({Start,
                {"SetStatusText(Programming device 7...)" + H, "GetEan", "matchIni", "matchIni",
                 "SetFilename", "DisableBackAndProgram()" + H, "DoProgram", "Beep(262, 100)" + H,
                 "SetStatusText(Programming device 8...)" + H, "GetEan", "matchIni", "matchIni",
                 "SetFilename", "SetStatusText(Restarting device 7...)" + H, "cleanup_and_reset",
                 "SetStatusText(Restarting device 8...)" + H, "cleanup_and_reset"},
                Refresh,
                Failure,
                End}));
    // The exception's message ends the device's line, and device 8 gets the "earlier device
    // failed" line.
    EXPECT_EQ(Log.Lines,
              (std::vector<QString>{
                  "Programming Device 7, serial 10007 stopped: the device went away.",
                  "Device 8, serial 10008 is not programmed because an earlier device failed."}));
}

// The flash-library host died or was ended during the programming call: the device's line names
// the cause, its record gets the verdict, and the run goes on as after any failure.
TEST_F(ProgrammingRun, AFlashLibraryThatCrashesOrHangsIsNamedInTheLogAndTheRecord) {
    class TRecorder : public TRunObserver {
    public:
        // Each override records one observer call. A host fault must reach ProgrammingFailed (and
        // ProgrammingTimedOut for a timeout) and never Programmed.
        void Programmed(int32_t, const QString &) override { Returned = true; }
        void ProgrammingFailed(const QString &error) override { Error = error; }
        void ProgrammingTimedOut() override { TimedOut = true; }
        // The call never returned: no status of the library's is told.
        bool Returned = false;
        QString Error;
        bool TimedOut = false;
    };
    struct TCase {
        TFlashHostFault Fault;
        QString Line;
        QString Error;
        bool TimedOut;
    };
    using TKind = TFlashHostFault::TKind;
    // The faults are: killed by SIGSEGV, killed by SIGKILL, silent for 600000 ms (shown as "600
    // s"), and a host that ended with exit status 3. Each comes with the log line and the error
    // its case expects.
    const std::vector<TCase> cases = {
        {TFlashHostFault(TKind::Crashed, "the flash library crashed (SIGSEGV)", SIGSEGV),
         "The flash library crashed (SIGSEGV) while programming Device 7, serial 10007.",
         "the flash library crashed (SIGSEGV)", false},
        {TFlashHostFault(TKind::Crashed, "the flash library crashed (SIGKILL)", SIGKILL),
         "The flash library crashed (SIGKILL) while programming Device 7, serial 10007.",
         "the flash library crashed (SIGKILL)", false},
        {TFlashHostFault(TKind::TimedOut, "silent", 0, 0, std::chrono::milliseconds(600000)),
         "Programming Device 7, serial 10007 timed out: it sent nothing for 600 s and was "
         "given up, so the device's state is unknown.",
         "timed out: the device's state is unknown", true},
        {TFlashHostFault(TKind::Ended, "the flash library host ended (exit status 3)"),
         "Programming Device 7, serial 10007 stopped: the flash library host ended (exit status "
         "3).",
         "the flash library host ended (exit status 3)", false},
    };
    for (const TCase &test : cases) {
        Log.Lines.clear();
        View.Rows.clear();
        Tamo.Log.Clear();
        AddRow("7", "qcanl");
        AddRow("8", "qcanl");
        Tamo.Identities[7] = {1, 0, 0};
        Tamo.Identities[8] = {1, 0, 0};
        Tamo.Fits("tamoflash.ini", 1);
        // The fault is thrown after a piece without a line feed. That piece must stay its own
        // line, and the fault's line must follow it.
        Tamo.OnProgram = [&](int32_t) {
            Tamo.Print("Erasing flash...");
            throw test.Fault;
        };
        TRecorder recorder;
        TProgrammingRun run(View, Log, Tamo, Orbel, Tone, nullptr, &recorder);

        run.Run();

        EXPECT_EQ(View.StatusText, "Failure!");
        EXPECT_EQ(Log.Lines, (std::vector<QString>{"Erasing flash...", test.Line,
                                                   "Device 8, serial 10008 is not programmed "
                                                   "because an earlier device failed."}));
        // Only the timeout sets TimedOut, and its Error is fixed text about the unknown state
        // rather than the fault's own "silent".
        EXPECT_EQ(recorder.Error, test.Error);
        EXPECT_FALSE(recorder.Returned);
        EXPECT_EQ(recorder.TimedOut, test.TimedOut);
        const TCalls calls = Tamo.Log.Calls();
        // Device 8 is not programmed, card 7 is restarted exactly once, and card 8's restart is
        // the last library call.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "DoProgram(8)"), 0);
        EXPECT_EQ(calls.back(), "cleanup_and_reset(8)");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "cleanup_and_reset(7)"), 1);
    }
}

TEST_F(ProgrammingRun, NonzeroStatusFailsTheRun) {
    AddRow("7", "qcanyr");
    Orbel.Identities[7] = {1, 0};
    Orbel.Fits("orbelflash.ini", 1);
    // A status of 4 from DoProgramOrbel counts as a failure: the short 100 ms beep follows, and
    // the run ends in Failure.
    Orbel.ProgramStatus[7] = 4;

    Run.Run();

    const TCalls events = Events.Calls();
    EXPECT_NE(std::find(events.begin(), events.end(), "Beep(262, 100)" + H), events.end());
    EXPECT_EQ(View.StatusText, "Failure!");
}

// Whatever goes wrong in a device's step ends that step with one line in the log: the run has
// failed, later devices are not programmed, every checked device is still restarted (one that
// cannot be restarted keeps no other from it), and "Failure!" ends the run. The directory, the
// worker and the window are put right as after any run.
struct TStepError {
    // Used by PrintTo and as the instantiated test's name.
    const char *Name;
    const char *ThrowingCall; // library call that throws the first time it is made, if any
    int ProgramStatus;        // of device 7
    bool ToneThrows;          // the short failure tone throws
    bool DuneFolderGone;      // device 7's set folder cannot be entered
    int Programmed;           // programming calls made
    const char *FirstLine;    // the log's first line
    bool SecondNamed;         // the log says why device 8 is not programmed
};

void PrintTo(const TStepError &c, std::ostream *os) {
    *os << c.Name;
}

// Parameterized on TStepError but derived from the ProgrammingRun fixture, so its SetUp and
// TearDown apply to every case.
class ProgrammingRunStepError : public ProgrammingRun,
                                public testing::WithParamInterface<TStepError> {};

TEST_P(ProgrammingRunStepError, IsLoggedFailsTheRunAndEveryDeviceIsRestarted) {
    const TStepError &c = GetParam();
    AddRow("7", "qcanl");
    AddRow("8", "qcanl");
    Tamo.Identities[7] = {1, 0, 0};
    Tamo.Identities[8] = {2, 0, 0};
    // Device 7's set is in dune and device 8's in the root, so only device 7 needs the dune
    // folder.
    Tamo.Fits("dune\\tamoflash.ini", 1);
    Tamo.Fits("tamoflash.ini", 2);
    Tamo.ProgramStatus[7] = c.ProgramStatus;
    // Removing dune makes entering device 7's set folder fail, even though its match still
    // succeeds.
    if (c.DuneFolderGone)
        fs::remove(Home / "dune");
    const std::string throwing = c.ThrowingCall;
    std::map<std::string, int> made;
    // Throws only on the first call of the named kind. Later calls with the same name, such as
    // device 8's GetEan or cleanup_and_reset, go through.
    Tamo.OnCall = [&, throwing](const std::string &name) {
        Library(name);
        // Device 7 comes first in every pass, so the first call of a kind is its own.
        if (++made[name] == 1 && name == throwing)
            throw std::runtime_error("interrupted");
    };
    if (c.ToneThrows)
        Tone.OnBeep = [](int, int durationMs) {
            if (durationMs == 100)
                throw std::runtime_error("no tone");
        };

    Run.Run();

    const TCalls events = Events.Calls();
    // Whatever failed, the run ends the same way, with Refresh, Failure and End as its last eight
    // events.
    EXPECT_EQ(TCalls(events.end() - 8, events.end()), Concat({Refresh, Failure, End}));
    EXPECT_EQ(View.StatusText, "Failure!");
    // Both cards are restarted, even when device 7's restart threw.
    EXPECT_EQ(made["cleanup_and_reset"], 2);
    EXPECT_EQ(made["DoProgram"], c.Programmed);
    ASSERT_FALSE(Log.Lines.empty());
    EXPECT_EQ(Log.Lines.front(), c.FirstLine);
    const QString secondNotProgrammed =
        "Device 8, serial 10008 is not programmed because an earlier device failed.";
    EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), secondNotProgrammed),
              c.SecondNamed ? 1 : 0);
    // TearDown checks the directory, the cursor, the list and CurrentProgramThread.
}

// The line expected when a library call throws "interrupted" during device 7's step.
const char *const Interrupted = "Programming Device 7, serial 10007 stopped: interrupted.";
// For example, "MatchThrows" makes device 7's first matchIni throw, so no DoProgram is made (0),
// the first line is Interrupted, and device 8 is named. "RestartThrows" lets both devices program
// (2) and fails only in the restart pass, so device 8 is not named.
const TStepError StepErrors[] = {
    {"IdentificationThrows", "GetEan", 0, false, false, 0, Interrupted, true},
    {"MatchThrows", "matchIni", 0, false, false, 0, Interrupted, true},
    {"SetFilenameInTheSetsFolderThrows", "SetFilename", 0, false, false, 0, Interrupted, true},
    {"ProgrammingCallThrowsOnTheWorker", "DoProgram", 0, false, false, 1, Interrupted, true},
    {"SetFolderCannotBeEntered", "", 0, false, true, 0,
     "Programming Device 7, serial 10007 stopped: the firmware folder \"dune\" cannot be "
     "entered (No such file or directory).",
     true},
    // The tone fails again as the error is reported: the pass ends there, the rest still runs.
    {"ToneAfterTheWorkerFailed", "", 3, true, false, 1,
     "Programming Device 7, serial 10007 stopped: no tone.", false},
    {"RestartThrows", "cleanup_and_reset", 0, false, false, 2,
     "Restarting Device 7, serial 10007 failed: interrupted.", false},
};

// Each case is named after its Name.
INSTANTIATE_TEST_SUITE_P(Cases, ProgrammingRunStepError, testing::ValuesIn(StepErrors),
                         [](const testing::TestParamInfo<TStepError> &info) {
                             return std::string(info.param.Name);
                         });

TEST_F(ProgrammingRun, RowWithoutACardNumberIsLoggedAndFailsTheRun) {
    // An empty card text cannot be read as a number in either the programming pass or the restart
    // pass, so each pass logs one line.
    AddRow("", "qcanl");

    Run.Run();

    EXPECT_EQ(View.StatusText, "Failure!");
    // The serial reads "1000" because AddRow appends the empty card text.
    EXPECT_EQ(
        Log.Lines,
        (std::vector<QString>{
            "Programming Device , serial 1000 stopped: its card number \"\" is not a number.",
            "Restarting Device , serial 1000 failed: its card number \"\" is not a number."}));
}

// The registration comes before any device's step: nothing is programmed or restarted, and the
// run still ends with "Failure!".
TEST_F(ProgrammingRun, ErrorBeforeTheFirstDeviceFailsTheRun) {
    AddRow("7", "qcanl");
    Tamo.OnCall = [this](const std::string &name) {
        Library(name);
        if (name == "register_printf_callback")
            throw std::runtime_error("the library is gone");
    };

    Run.Run();

    // No device events at all: Start, which ends with the registration that throws, goes straight
    // to Refresh, Failure and End.
    EXPECT_EQ(Events.Calls(), Concat({Start, Refresh, Failure, End}));
    // With no device to name, the line begins "The run stopped:".
    EXPECT_EQ(Log.Lines, std::vector<QString>{"The run stopped: the library is gone."});
}

TEST_F(ProgrammingRun, StartPressedAgainWhileTheRunShowsItsOutcomeIsIgnored) {
    AddRow("1", "qcanl");
    // A second Run is started while the first one's outcome processes messages; it must return
    // without recording anything.
    View.OnProcessMessages = [this] { Run.Run(); };

    Run.Run();

    // Row 1 has no identity and no fit, so the run fails. The list equals exactly one run's
    // events, which shows the nested Run added none.
    EXPECT_EQ(Events.Calls(),
              Concat({Start,
                      {"SetStatusText(Programming device 1...)" + H, "GetEan", "matchIni",
                       "matchIni", "matchIni", "Beep(262, 100)" + H,
                       "SetStatusText(Restarting device 1...)" + H, "cleanup_and_reset"},
                      Refresh,
                      Failure,
                      End}));
}

} // namespace
