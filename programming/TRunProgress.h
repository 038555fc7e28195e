// Where each device of a programming run stands, for the front-ends' views of the run (the
// update page's run table, the command line's live lines): waiting, being programmed (with the
// phase and percentage read from its library's output), written or failed, restarting, and at
// last its verdict, which the run's record gives.
//
// It watches the run twice: as one of its observers, and as the log the run writes into, which
// it passes on unchanged to the front-end's log while it reads the output of the device being
// programmed.
//   TRunProgress progress(view, frontEndLog);
//   TRunReporter reporter(view, progress);               // the run's log goes through it
//   TRunObserverList observers{&reporter, &progress};    // the reporter first
//   TProgrammingRun run(view, reporter, ..., &observers);
// UI thread only, as the run.
#pragma once

#include "ProgressParser.h"
#include "TProgrammingView.h"
#include "TProgressLog.h"
#include "TRunObserver.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

enum class TDeviceStage {
    Waiting,       // the run has not come to it yet
    Preparing,     // identification and set selection
    Programming,   // its programming call is going on
    Written,       // its programming call returned 0
    Failed,        // its programming failed, or an error ended its step
    NoFirmware,    // no set of the package fits it
    NotProgrammed, // left as it is: an earlier device failed, or the run was stopped
    Restarting,    // being restarted
    Restarted,     // restarted; the closing refresh has not verified it yet
    Verdict,       // verified: Verdict holds the result
};

// The verdict of a device, as the run's record gives it.
struct TDeviceVerdict {
    // The result in words ("updated", "did not take") and its key ("updated", "did_not_take").
    QString Words;
    QString Key;
    // It counts as a success.
    bool Success = false;
    // Its summary line in the log.
    QString Summary;
    // Its firmware before the run and as the list read it after the restart ("?" when it was
    // not found): "3.4.12 → 3.5.31".
    QString Firmware;
};

struct TDeviceProgress {
    // The device row, by index in list order.
    int Row = -1;
    TDeviceStage Stage = TDeviceStage::Waiting;
    // While Programming: the phase and percentage its output shows; after Written, 100 %.
    TProgressReading Reading;
    // Its programming call was made.
    bool Called = false;
    // Its programming call was given up as hung.
    bool TimedOut = false;
    // While Programming: how long its output has been silent, and after how much silence its
    // call is given up (0: not known).
    qint64 SilentMs = 0;
    qint64 SilenceLimitMs = 0;
    // Why it failed, once Failed: the library's last line before a nonzero status, or why its
    // programming call never returned.
    QString Reason;
    TDeviceVerdict Verdict;

    // While Programming: its output has been silent long enough to say so (SilenceShownAfterMs).
    bool Silent() const;
    static constexpr qint64 SilenceShownAfterMs = 30000;

    // The percentage a bar shows: 0 to 100, or -1 for a busy bar (Programming before the first
    // number); 0 before programming, 100 once written.
    int BarValue() const;
    // What the state column says: "waiting", "writing 70 %", "no output for 0:30 (gives up at
    // 10:00)", "restarting", "updated", ...
    QString StateText() const;
};

class TRunProgress : public TRunObserver, public TProgressLog {
public:
    TRunProgress(TProgrammingView &view, TProgressLog &log);

    // Called after every change of one device (its index in Devices()); a device the run takes
    // that was not checked when it started (a row checked during the run) is added first.
    std::function<void(int index)> DeviceChanged;
    // Called when the run starts (Devices() holds the checked rows, all waiting) and after the
    // closing refresh (the front-end then gives each device its verdict with SetVerdict).
    std::function<void()> RunStarting;
    std::function<void()> ListVerified;
    // Called once the run has decided its outcome, before it shows it.
    std::function<void(bool success)> OutcomeDecided;

    // During a programming call: how long the device has sent nothing and after how much
    // silence the call is given up; none when that is not known. Asked each second while a
    // device is programmed (a hung device then says so in its state, not only by a moving bar).
    struct TSilence {
        qint64 SilentMs = 0;
        qint64 LimitMs = 0;
    };
    std::function<std::optional<TSilence>()> Silence;
    // Asks Silence and shows what it says; the timer calls it each second during a programming
    // call.
    void Tick();

    const std::vector<TDeviceProgress> &Devices() const { return Progress; }
    // The index of the device of a row, or -1.
    int IndexOfRow(int row) const;
    // The device the run is at (its index), or -1 before the first and after the restart pass.
    int Current() const { return iCurrent; }
    // "Device 2 of 5": the device the run is at, counted from 1, and the number of devices.
    int Position() const;
    // The run is restarting the devices (Position() counts the restarts then).
    bool RestartPass() const { return InRestartPass; }
    int Count() const { return static_cast<int>(Progress.size()); }
    // How far the run got: the devices whose programming call it made.
    int CalledCount() const;
    bool Running() const { return IsRunning; }
    // The run's programming as a whole, 0 to 1: each device its share, by its bar while it is
    // programmed, whole once it is done with.
    double Overall() const;
    // Milliseconds since the run started (frozen once it has ended); 0 before any run.
    qint64 ElapsedMs() const;

    // The verdict of a row's device, from the run's record.
    void SetVerdict(int row, const TDeviceVerdict &verdict);

    // The observer.
    void RunStarted() override;
    void DeviceStarted(int row) override;
    void NoFirmware() override;
    void NotProgrammed() override;
    void Stopped() override;
    void ProgrammingStarts() override;
    void Programmed(int32_t status, const QString &reason) override;
    void ProgrammingFailed(const QString &error) override;
    void ProgrammingTimedOut() override;
    void DeviceError(const QString &error) override;
    void Restarting(int row) override;
    void Restarted(int row) override;
    bool ListRefreshed(bool listRead) override;
    void OutcomeShown(bool success, bool needsPowerCycle) override;

    // The log, passed on unchanged.
    bool IsEmpty() const override { return Log.IsEmpty(); }
    QString LastLine() const override { return Log.LastLine(); }
    void ReplaceLastLine(const QString &line) override;
    void AppendLine(const QString &line) override;
    void AppendToLastLine(const QString &text) override;
    // A line of the program's own: it is no output of the device.
    void InsertAboveLastLine(const QString &line) override { Log.InsertAboveLastLine(line); }
    void Flush() override { Log.Flush(); }

private:
    // The index of a row's device, added when the run takes a row it did not start with.
    int Take(int row);
    void SetStage(int index, TDeviceStage stage);
    void Changed(int index);
    // Output of the device being programmed.
    void Read(QStringView text);

    TProgrammingView &View;
    TProgressLog &Log;
    std::vector<TDeviceProgress> Progress;
    TProgressParser Parser;
    int iCurrent = -1;
    // The device whose programming call is going on, whose output is read; -1 otherwise.
    int iWriting = -1;
    // Devices the pass has taken so far.
    int Taken = 0;
    bool InRestartPass = false;
    bool IsRunning = false;
    QElapsedTimer Clock;
    qint64 EndedMs = 0;
    // Ticks each second while a device is programmed.
    QTimer SilenceTicks;
};
