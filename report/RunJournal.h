// The journal of the run that is going on. A run writes it before its first library call and
// again before and after each device's programming call, each time atomically and flushed to the
// disk, and removes it once the run has ended. A journal whose process is gone is a run that was
// cut off (killed, a crash, the power): the next start of either front-end saves that run's report
// with the outcome "interrupted", the device that was being written marked as such, and tells the
// user.
//
// <state folder>/velmora-firmware-update/journal-<process id>.json
#pragma once

#include "RunRecord.h"
#include "RunReport.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <optional>
#include <vector>

// The process that writes a journal, told apart from a later one with the same id by its start
// time (in clock ticks since boot, as /proc/<pid>/stat gives it).
struct TJournalProcess {
    qint64 Id = 0;
    qint64 StartTicks = 0;
};

// This process; and whether the one named is still the one that wrote the journal.
TJournalProcess ThisProcess();
bool IsRunning(const TJournalProcess &process);

// The folder for journals: $XDG_STATE_HOME/velmora-firmware-update (see ReportFolder).
QString JournalFolder();
QString JournalPath(const QString &folder, const TJournalProcess &process);

// The journal's document; writing: the index in record.Devices of the device whose programming
// call is going on, if one is.
QByteArray JournalJson(const TRunRecord &record, const TJournalProcess &process,
                       std::optional<size_t> writing);

// The same document, for a run that writes its journal again and again: each device's part is
// kept from the last time and made anew only when the device's record changed, so that a run of
// many devices does not make every device's part twice a device.
class TJournalText {
public:
    QByteArray Make(const TRunRecord &record, const TJournalProcess &process,
                    std::optional<size_t> writing);

private:
    std::vector<TDeviceRecord> Records;
    std::vector<QByteArray> Parts;
};

struct TJournal {
    TJournalProcess Process;
    TRunRecord Record;
    std::optional<size_t> Writing;
};
// Reads a journal's document; none when it is not one.
std::optional<TJournal> ReadJournal(const QByteArray &json);

// The record of a run that was cut off: outcome "interrupted", the device that was being written
// "interrupted while programming", the others as far as the run took them (none verified).
TRunRecord InterruptedRecord(const TJournal &journal);

struct TInterruptedRun {
    TRunRecord Record;
    TReportFiles Report; // empty when it could not be saved
    QString Error;       // why it could not be saved
};
// Every journal in folder whose process is gone: its report saved in reportFolder and the journal
// removed (also when the report cannot be saved, so that it is told once).
std::vector<TInterruptedRun> RecoverInterruptedRuns(const QString &folder,
                                                    const QString &reportFolder);

// What to tell the user about them: one paragraph per run, naming each device that was being
// written and the report; past the first told runs, one paragraph counts the rest, their devices
// that were being written and where their reports are.
QString InterruptedRunsMessage(const std::vector<TInterruptedRun> &runs,
                               size_t told = std::numeric_limits<size_t>::max());
// As many runs as a message box tells in full and still fits on a screen.
inline constexpr size_t InterruptedRunsInABox = 3;
