// The journal of the run that is going on. A run writes it before its first library call and
// again before and after each device's programming call, each time atomically and flushed to the
// disk, and removes it once the run has ended. While it runs it holds a lock (flock) on the
// journal's lock file beside it. A journal of this machine that nobody holds is a run that was cut
// off (killed, a crash, the power): the next start of either front-end saves that run's report
// with the outcome "interrupted", the device that was being written marked as such, and tells the
// user. A journal of another machine sharing the folder is left to that machine.
//
// <state folder>/velmora-firmware-update/journal-<process id>-<random>.json (and .json.lock)
#pragma once

#include "RunRecord.h"
#include "RunReport.h"
#include "TBootId.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

// The process that writes a journal, told apart from a later one with the same id by its start
// time (in clock ticks since boot, as /proc/<pid>/stat gives it).
// The machine and its boot tell a journal of this machine, and one written before this boot.
struct TJournalProcess {
    qint64 Id = 0;
    qint64 StartTicks = 0;
    QString Machine;
    QString Boot;
};

// This process, in the boot that boot names (the system's when not given); and whether the one
// named is still the one that wrote the journal.
TJournalProcess ThisProcess(const TBootId &boot);
TJournalProcess ThisProcess();
bool IsRunning(const TJournalProcess &process);
// This machine: its machine id, else its host name.
QString ThisMachine();

// The folder for journals: $XDG_STATE_HOME/velmora-firmware-update (see ReportFolder).
QString JournalFolder();
// A new name for a journal of process: a random part keeps apart the same id in two PID
// namespaces.
QString JournalPath(const QString &folder, const TJournalProcess &process);
// The lock file beside a journal.
QString JournalLockPath(const QString &journal);

// The lock a run holds on its journal while it runs: taken on the lock file beside the journal,
// made when missing, and let go (and the lock file removed) when the run's journal is removed.
class TJournalLock {
public:
    TJournalLock() = default;
    TJournalLock(const TJournalLock &) = delete;
    TJournalLock &operator=(const TJournalLock &) = delete;
    ~TJournalLock();
    // Takes the lock for the journal at path; the system's reason when it cannot.
    QString Take(const QString &journal);
    // Removes the lock file and lets go.
    void Release();

private:
    int Fd = -1;
    QString Path;
};
// Whether a run holds the lock of the journal at path.
bool IsJournalHeld(const QString &journal);

// The journal's document; writing: the index in record.Devices of the device whose programming
// call is going on, if one is; planned: the devices of the run's plan that it has not taken yet
// (and those it leaves out on purpose, with their Skip), so that a run cut off tells of every
// device it was started for.
QByteArray JournalJson(const TRunRecord &record, const TJournalProcess &process,
                       std::optional<size_t> writing,
                       const std::vector<TDeviceRecord> &planned = {});

// The same document, for a run that writes its journal again and again: each device's part is
// kept from the last time and made anew only when the device's record changed, so that a run of
// many devices does not make every device's part twice a device.
class TJournalText {
public:
    QByteArray Make(const TRunRecord &record, const TJournalProcess &process,
                    std::optional<size_t> writing, const std::vector<TDeviceRecord> &planned = {});

private:
    std::vector<TDeviceRecord> Records;
    std::vector<QByteArray> Parts;
    // The planned devices' parts, kept by row: the plan only loses devices as the run goes.
    std::vector<std::pair<TDeviceRecord, QByteArray>> PlannedParts;
};

struct TJournal {
    TJournalProcess Process;
    TRunRecord Record;
    std::optional<size_t> Writing;
    // The planned devices the run had not taken yet.
    std::vector<TDeviceRecord> Planned;
};
// Reads a journal's document; none when it is not one.
std::optional<TJournal> ReadJournal(const QByteArray &json);

// The record of a run that was cut off: outcome "interrupted", the device that was being written
// "interrupted while programming", one programmed before the cut "programmed, not verified", the
// others as far as the run took them, and the planned devices it had not reached "not reached",
// all in row order. A PCIe card programmed before the cut awaits its power cycle, from the boot
// the journal was written in.
TRunRecord InterruptedRecord(const TJournal &journal);

struct TInterruptedRun {
    TRunRecord Record;
    TReportFiles Report; // empty when it could not be saved
    QString Error;       // why it could not be saved
    // Why the check after the power cycle of a card programmed before the cut could not be
    // prepared (see PowerCycle.h), or empty.
    QString PowerCycleError;
    // A journal that could not be read, instead of a run: its name, and the name it was moved
    // aside to (empty when it could not be moved, with the reason in Error).
    QString Unreadable;
    QString MovedTo;
};
// Every journal of this machine in folder that no run holds: its report saved in reportFolder (and
// the mark for the check after the power cycle left in folder, where it awaits one) and the
// journal removed; a journal whose report cannot be saved is kept, and told again at the next
// start. A journal that cannot be read is moved aside (to <name>.unreadable), and told once.
std::vector<TInterruptedRun> RecoverInterruptedRuns(const QString &folder,
                                                    const QString &reportFolder);

// What to tell the user about them: one paragraph per run, naming each device that was being
// written and the report; past the first told runs, one paragraph counts the rest, their devices
// that were being written and where their reports are.
QString InterruptedRunsMessage(const std::vector<TInterruptedRun> &runs,
                               size_t told = std::numeric_limits<size_t>::max());
// As many runs as a message box tells in full and still fits on a screen.
inline constexpr size_t InterruptedRunsInABox = 3;
