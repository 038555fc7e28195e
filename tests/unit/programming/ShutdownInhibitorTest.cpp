// The programming run and the shutdown inhibitor: held from right after the libraries' callback
// registrations to the end of the restart pass, released once on every exit, errors included;
// where it cannot be held, the run goes on and the log says so in one line.
#include "TCurrentDirectory.h"
#include "TFakeFlashLibraries.h"
#include "TProgrammingRun.h"
#include "TRecordingView.h"
#include "TShutdownInhibitor.h"
#include "TVectorLog.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using TCalls = std::vector<std::string>;

// Answers what a test sets and puts its calls into the run's event list.
class TScriptedInhibitor final : public TShutdownInhibitor {
public:
    explicit TScriptedInhibitor(TCallLog &events) : Events(events) {}
    bool Holds = true;
    QString Why;
    bool Take(int devices, QString &why) override {
        Events.Add("Take(" + std::to_string(devices) + ")");
        why = Holds ? QString() : Why;
        return Holds;
    }
    void Release() override { Events.Add("Release"); }

private:
    TCallLog &Events;
};

long Count(const TCalls &calls, const std::string &call) {
    return std::count(calls.begin(), calls.end(), call);
}

// Where call is first and last found; calls.size() where it is not.
size_t First(const TCalls &calls, const std::string &call) {
    return size_t(std::find(calls.begin(), calls.end(), call) - calls.begin());
}
size_t Last(const TCalls &calls, const std::string &call) {
    const auto found = std::find(calls.rbegin(), calls.rend(), call);
    return found == calls.rend() ? calls.size() : size_t(calls.rend() - found - 1);
}

class ProgrammingRunInhibitor : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Package.isValid());
        TCurrentDirectory::Set(Package.path().toStdString());
        // Library calls join the view's events by name, in the order they are made.
        Tamo.OnCall = [this](const std::string &name) { Events.Add(name); };
        Orbel.OnCall = [this](const std::string &name) { Events.Add(name); };
        AddTamoRow("7", 11);
        AddTamoRow("8", 12);
        View.StatusText = QStringLiteral("Ready to start programming...");
    }
    void AddTamoRow(const char *card, uint32_t a, bool checked = true) {
        View.Rows.push_back({card, "qcanl", checked, QStringLiteral("Device ") + card,
                             QStringLiteral("1000") + card});
        Tamo.Identities[QString::fromLatin1(card).toInt()] = {a, 0, 0};
        Tamo.Fits("tamoflash.ini", a);
    }

    const TCurrentDirectoryGuard ReturnAfterTest;
    QTemporaryDir Package;
    TCallLog Events;
    TRecordingView View{Events};
    TRecordingTone Tone{Events};
    TVectorLog Log;
    TFakeTamoFlash Tamo;
    TFakeOrbelFlash Orbel;
    TScriptedInhibitor Inhibitor{Events};
    TProgrammingRun Run{View, Log, Tamo, Orbel, Tone, nullptr, nullptr, nullptr, &Inhibitor};
};

TEST_F(ProgrammingRunInhibitor, HeldFromTheRegistrationsToTheEndOfTheRestartPass) {
    // An unchecked row is no device of the run.
    AddTamoRow("9", 13, false);

    Run.Run();

    const TCalls calls = Events.Calls();
    EXPECT_EQ(Count(calls, "Take(2)"), 1);
    EXPECT_EQ(Count(calls, "Release"), 1);
    const size_t take = First(calls, "Take(2)");
    ASSERT_GT(take, 0u);
    EXPECT_EQ(calls[take - 1], "register_printf_callback");
    EXPECT_EQ(calls[take + 1], "SetStatusText(Programming device 7...) [hourglass]");
    EXPECT_EQ(calls[take + 2], "GetEan");
    const size_t release = First(calls, "Release");
    EXPECT_EQ(release, Last(calls, "cleanup_and_reset") + 1);
    EXPECT_LT(Last(calls, "DoProgram"), release);
    // Released before the closing refresh and the outcome.
    EXPECT_EQ(calls[release + 1], "SetDoNotUpdateList(false) [hourglass]");
    EXPECT_EQ(calls[release + 2], "RefreshDeviceList() [hourglass]");
    EXPECT_LT(release, First(calls, "SetStatusText(Success!) [hourglass]"));
    EXPECT_EQ(View.StatusText, QStringLiteral("Success!"));
    // Held, it says nothing.
    EXPECT_EQ(std::count_if(Log.Lines.begin(), Log.Lines.end(),
                            [](const QString &line) { return line.contains("Shutdown"); }),
              0);
}

TEST_F(ProgrammingRunInhibitor, OneDeviceIsNamedSo) {
    View.Rows.resize(1);
    Run.Run();
    EXPECT_EQ(Count(Events.Calls(), "Take(1)"), 1);
    EXPECT_EQ(Count(Events.Calls(), "Release"), 1);
}

// Whatever way the run leaves the passes, the inhibitor is released once, before the outcome is
// shown or the error leaves the run.
TEST_F(ProgrammingRunInhibitor, ReleasedOnceOnEveryExit) {
    struct TCase {
        const char *Name;
        std::function<void()> Arrange;
        bool Raises;
    };
    const TCase cases[] = {
        {"a device fails", [this] { Tamo.ProgramStatus[7] = 3; }, false},
        {"the programming call throws on the worker",
         [this] {
             Tamo.OnCall = [this](const std::string &name) {
                 Events.Add(name);
                 if (name == "DoProgram")
                     throw std::runtime_error("interrupted");
             };
         },
         false},
        {"a restart throws",
         [this] {
             Tamo.OnCall = [this](const std::string &name) {
                 Events.Add(name);
                 if (name == "cleanup_and_reset")
                     throw std::runtime_error("interrupted");
             };
         },
         false},
        // The log itself fails as the failure is written: the error leaves the passes.
        {"the log fails with the device",
         [this] {
             Tamo.ProgramStatus[7] = 3;
             Log.OnChange = [] { throw std::runtime_error("no log"); };
         },
         false},
        {"the closing refresh raises",
         [this] { View.OnRefresh = [] { throw std::runtime_error("no list"); }; }, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Events.Clear();
        Log.Lines.clear();
        Log.OnChange = nullptr;
        View.OnRefresh = nullptr;
        Tamo.ProgramStatus.clear();
        c.Arrange();
        if (c.Raises)
            EXPECT_THROW(Run.Run(), std::runtime_error);
        else
            Run.Run();
        const TCalls calls = Events.Calls();
        EXPECT_EQ(Count(calls, "Take(2)"), 1);
        EXPECT_EQ(Count(calls, "Release"), 1);
        EXPECT_LT(First(calls, "Take(2)"), First(calls, "GetEan"));
        // After the restarts, where the run came to them (a failing log leaves the passes).
        if (Last(calls, "cleanup_and_reset") < calls.size()) {
            EXPECT_GT(First(calls, "Release"), Last(calls, "cleanup_and_reset"));
        }
        EXPECT_LT(First(calls, "Release"), First(calls, "RefreshDeviceList()"));
        EXPECT_FALSE(Run.IsRunning());
        Tamo.OnCall = [this](const std::string &name) { Events.Add(name); };
    }
}

TEST_F(ProgrammingRunInhibitor, NotHeldTheRunGoesOnAndTheLogSaysSoOnce) {
    Inhibitor.Holds = false;
    Inhibitor.Why = QStringLiteral("there is no system bus (no socket)");

    Run.Run();

    EXPECT_EQ(View.StatusText, QStringLiteral("Success!"));
    const TCalls calls = Events.Calls();
    EXPECT_EQ(Count(calls, "DoProgram"), 2);
    EXPECT_EQ(Count(calls, "cleanup_and_reset"), 2);
    EXPECT_EQ(Count(calls, "Release"), 0);
    const QString line = QStringLiteral(
        "Shutdown and sleep are not held off during this run: there is no system bus (no socket).");
    ASSERT_FALSE(Log.Lines.empty());
    EXPECT_EQ(Log.Lines.front(), line);
    EXPECT_EQ(std::count(Log.Lines.begin(), Log.Lines.end(), line), 1);
}

TEST_F(ProgrammingRunInhibitor, NotTakenWhereNothingRuns) {
    for (auto &row : View.Rows)
        row.Checked = false;
    Run.Run();
    EXPECT_EQ(Count(Events.Calls(), "Take(0)"), 0);
    EXPECT_EQ(Count(Events.Calls(), "Release"), 0);
    EXPECT_EQ(View.StatusText, QStringLiteral("No devices are selected."));
}

} // namespace
