// The programming run and the machine-wide run lock: while another run holds it, Start shows
// why and starts nothing; a run that takes it gives it back when it is over, whatever way it
// ends.
#include "TCurrentDirectory.h"
#include "TFakeFlashLibraries.h"
#include "TProgrammingRun.h"
#include "TRecordingView.h"
#include "TRunLock.h"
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
class TScriptedRunLock final : public TRunLock {
public:
    // Sharing the view's event list puts the lock's calls in one order with the view's calls,
    // which the order checks below read.
    explicit TScriptedRunLock(TCallLog &events) : Events(events) {}
    // Taken by default, so the fixture's run goes all the way through unless a case scripts a
    // refusal. TryTake hands back Why through the out parameter on every call, Taken included.
    TResult Answer = TResult::Taken;
    QString Why;
    TResult TryTake(QString &why) override {
        Events.Add("TryTake");
        why = Why;
        return Answer;
    }
    // Only records the call. Nothing checks that a take came first, so the tests judge this from
    // where "Release" falls among the events.
    void Release() override { Events.Add("Release"); }

private:
    // Events is declared before Lock in the fixture, so it is built first and outlives this
    // reference.
    TCallLog &Events;
};

class ProgrammingRunLock : public testing::Test {
protected:
    // Every run reads its package from the current directory, so SetUp points it at the empty
    // temporary package, and ReturnAfterTest puts it back after the test.
    void SetUp() override {
        ASSERT_TRUE(Package.isValid());
        TCurrentDirectory::Set(Package.path().toStdString());
        View.Rows.push_back({"7", "qcanl", true, {}, {}});
        // Preset so the refusal case can show that a refused start leaves the status line
        // untouched.
        View.StatusText = QStringLiteral("Ready to start programming...");
        Tamo.Identities[7] = {11, 12, 13};
        Tamo.Fits("tamoflash.ini", 11);
    }

    const TCurrentDirectoryGuard ReturnAfterTest;
    QTemporaryDir Package;
    TCallLog Events;
    TRecordingView View{Events};
    TRecordingTone Tone{Events};
    TVectorLog Log;
    TFakeTamoFlash Tamo;
    TFakeOrbelFlash Orbel;
    TScriptedRunLock Lock{Events};
    // Declared last, so it is built after everything it is given and destroyed before any of it.
    TProgrammingRun Run{View, Log, Tamo, Orbel, Tone, &Lock};
};

TEST_F(ProgrammingRunLock, RefusedStartShowsWhyAndStartsNothing) {
    struct TCase {
        TRunLock::TResult Answer;
        QString Why;
        std::string Shown;
    };
    const TCase cases[] = {
        {TRunLock::TResult::HeldElsewhere, {}, TProgrammingRun::AnotherRunMessage},
        {TRunLock::TResult::HeldElsewhere,
         QStringLiteral("process 4242, /usr/bin/velmora-firmware-cli"),
         std::string(TProgrammingRun::AnotherRunMessage) +
             " The run that holds the lock is process 4242, /usr/bin/velmora-firmware-cli."},
        {TRunLock::TResult::Unavailable, QStringLiteral("/run/lock/x.lock: Permission denied"),
         "Nothing was started: the lock that keeps two runs from programming devices at the same "
         "time cannot be taken (/run/lock/x.lock: Permission denied)."},
        {TRunLock::TResult::Unavailable,
         QStringLiteral("/run/lock/x.lock is a named pipe (FIFO), not a plain file; it may have "
                        "been planted there: remove it as root"),
         "Nothing was started: the lock that keeps two runs from programming devices at the same "
         "time cannot be taken (/run/lock/x.lock is a named pipe (FIFO), not a plain file; it may "
         "have been planted there: remove it as root)."},
    };
    // The same run object serves every case, so each refusal must also leave it fit for the next
    // Start. Clearing Events first keeps each check to that case's calls.
    for (const TCase &c : cases) {
        Events.Clear();
        Lock.Answer = c.Answer;
        Lock.Why = c.Why;
        Run.Run();
        // Exactly two events: a refused take brings no Release, no list freeze and no device call.
        // With an empty Why the message is shown alone; with Why "process 4242, …" it gains " The
        // run that holds the lock is process 4242, …."
        EXPECT_EQ(Events.Calls(), (TCalls{"TryTake", "ShowError(" + c.Shown + ")"}));
        EXPECT_TRUE(Tamo.Log.Calls().empty());
        EXPECT_TRUE(Orbel.Log.Calls().empty());
        EXPECT_EQ(View.StatusText, QStringLiteral("Ready to start programming..."));
        EXPECT_FALSE(View.DoNotUpdateList);
        EXPECT_FALSE(Run.IsRunning());
    }
}

TEST_F(ProgrammingRunLock, TakenBeforeAnythingAndReleasedAfterTheFinalRefresh) {
    Run.Run();
    const TCalls calls = Events.Calls();
    // Checking the size first keeps calls[1] and calls[size - 2] in range.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "TryTake");
    EXPECT_EQ(calls[1], "SetDoNotUpdateList(true)");
    // The closing refresh comes before the outcome; the lock is kept to the run's very end.
    EXPECT_NE(std::find_if(
                  calls.begin(), calls.end(),
                  [](const std::string &call) { return call.starts_with("RefreshDeviceList()"); }),
              calls.end());
    // The close button is enabled just before the release, so the lock is held through the whole
    // end of the run.
    EXPECT_EQ(calls[calls.size() - 2], "SetCloseBtnEnabled(true)");
    EXPECT_EQ(calls.back(), "Release");
    EXPECT_EQ(View.StatusText, QStringLiteral("Success!"));
}

TEST_F(ProgrammingRunLock, ReleasedAlsoWhenTheFinalRefreshRaises) {
    View.OnRefresh = [] { throw std::runtime_error("The firmware image cannot be read."); };
    // The refresh raises after the passes, so the lock must be released while the exception leaves
    // Run.
    EXPECT_THROW(Run.Run(), std::runtime_error);
    EXPECT_EQ(Events.Calls().back(), "Release");
    // The next Start takes the lock afresh.
    View.OnRefresh = nullptr;
    Events.Clear();
    // A second start would see only a refusal if the thrown run had left the lock or the running
    // state held.
    Run.Run();
    EXPECT_EQ(Events.Calls().front(), "TryTake");
    EXPECT_EQ(Events.Calls().back(), "Release");
}

} // namespace
