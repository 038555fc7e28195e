// The journal of a run that was cut off, planted where the next start looks: this machine's,
// written in the boot named and held by no run, so that the recovery takes it for a run that
// ended before its outcome.
#pragma once

#include "RunJournal.h"

#include <QFile>

#include <optional>
#include <vector>

// writing: the index in record.Devices of the device whose programming call was going on;
// planned: the devices the run had not reached. False when the journal cannot be written.
inline bool PlantCutOffJournal(const QString &folder, const TRunRecord &record,
                               std::optional<size_t> writing,
                               const std::vector<TDeviceRecord> &planned = {},
                               const QString &boot = QStringLiteral("an earlier boot")) {
    TJournalProcess process = ThisProcess();
    process.Boot = boot;
    QFile journal(JournalPath(folder, process));
    return journal.open(QIODevice::WriteOnly) &&
           journal.write(JournalJson(record, process, writing, planned)) >= 0 && journal.flush();
}
