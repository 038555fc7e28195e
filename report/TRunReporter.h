// Keeps the record of each programming run. Once the closing refresh has read the list again it
// verifies every checked device, appends the summary to the log and tells the run whether every
// device verified; once the run has decided its outcome it saves the report and names it in the
// log's last line. A failure to save is one log line, never a failed run.
//
// It stands between the run and the front-end's log: hand it to TProgrammingRun both as the
// log and as the observer. Every line the run writes passes through to the front-end's log
// unchanged and is kept for the report, as the log holds it.
//   TRunReporter reporter(view, log);
//   TProgrammingRun run(view, reporter, tamo, orbel, tone, runLock, &reporter);
#pragma once

#include "RunJournal.h"
#include "RunRecord.h"
#include "RunReport.h"
#include "TBootId.h"
#include "TProgrammingView.h"
#include "TProgressLog.h"
#include "TRunObserver.h"

#include <QDateTime>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct TReportSettings {
    // Where the reports go; empty: ReportFolder(), asked when a run ends.
    QString Folder;
    // Where the run's journal goes; empty: the folder above the reports'.
    QString JournalFolder;
    // The time; the local time now when not given.
    std::function<QDateTime()> Clock;
    // Which boot this is, for the journal and for a device that awaits a power cycle; the
    // system's when not given.
    const TBootId *BootId = nullptr;
};

class TRunReporter : public TRunObserver, public TProgressLog {
public:
    TRunReporter(TProgrammingView &view, TProgressLog &log, TReportSettings settings = {});

    // The last run's record, complete once it has ended.
    const TRunRecord &LastRun() const { return Record; }
    // The last run's report files; empty when it could not be saved.
    const TReportFiles &LastReport() const { return Files; }

    // Devices the front-end leaves out of the next run on purpose, each with its Row and Skip
    // set: the record lists them among the run's devices in row order, and the closing refresh
    // verifies them with the others. Taken by the next run only.
    void SetSkipped(std::vector<TDeviceRecord> skipped) { Skipped = std::move(skipped); }
    // The interrupted run that the next run programs devices of again: its record and report
    // name it. Taken by the next run only.
    void SetResumes(std::optional<TResumedRun> resumes) { Resumes = std::move(resumes); }
    // The package's seal as the front-end checked it; every later run's record keeps it.
    void SetSeal(TSealRecord seal) { Seal = std::move(seal); }

    // The observer.
    void RunStarted() override;
    void DeviceStarted(int row) override;
    void SetSelected(std::string_view folder) override;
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

    // The log, passed through and kept.
    bool IsEmpty() const override;
    QString LastLine() const override;
    void ReplaceLastLine(const QString &line) override;
    void AppendLine(const QString &line) override;
    void AppendToLastLine(const QString &text) override;
    void InsertAboveLastLine(const QString &line) override;
    void Flush() override;

private:
    TDeviceRecord *Current();
    // Ends the time of the device being taken, unless it has ended.
    void EndDeviceStep();
    TDeviceRecord ReadRow(int row) const;
    std::vector<TListedDevice> ReadList() const;
    // Puts the skipped devices among the run's, in row order.
    void MergeSkipped();
    QDateTime Now() const;
    TBootIdReading ReadBootId() const;
    QString StateFolder() const;
    // Leaves the mark for the check after the power cycle, where a device awaits one.
    void MarkPowerCycle();
    // Says in the log why no later start can check the PCIe cards after the power cycle.
    void TellPowerCycleUnprepared(const QString &error);
    // Writes whole lines into the log, after closing a line the libraries left open.
    void WriteLines(const QStringList &lines);
    void SaveReport();
    // Runs step; what it raises is one log line, "<what>: <reason>", and goes no further.
    template <class TStep> void Contain(const QString &what, TStep &&step);
    // Writes what the run has done so far into its journal; a journal that cannot be written is
    // said once in the log, and the run goes on.
    void WriteJournal();
    void RemoveJournal();

    TProgrammingView &View;
    TProgressLog &Log;
    TReportSettings Settings;
    TRunRecord Record;
    TReportFiles Files;
    std::vector<TDeviceRecord> Skipped;
    std::optional<TResumedRun> Resumes;
    // The run's plan from its start, for the journal: the checked rows the programming pass has
    // not taken yet, and the skipped devices; in row order.
    std::vector<TDeviceRecord> Planned;
    // The programming pass has passed the planned rows up to this one; whether the plan changed.
    bool PassedRows(int row);
    TSealRecord Seal;
    bool Recording = false;
    QString JournalFile;
    TJournalProcess Process;
    TJournalText Journal;
    TJournalLock JournalLock;
    // Why the journal's lock cannot be taken: no journal is written without it.
    QString JournalLockError;
    bool JournalFailed = false;
    // Why the journal's folder cannot be made; empty once it is there.
    QString JournalFolderError;
    // The device whose programming call is going on: its index in the record.
    std::optional<size_t> Writing;
};
