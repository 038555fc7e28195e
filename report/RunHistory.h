// The past runs, read back from the saved reports in the report folder (RunReport.h) for
// velmora-firmware-cli history. A report is read only when it is a regular file of this user
// and of a sane size; every other file is listed with why it cannot be read, and never hides
// the others.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <vector>

// The most bytes of one report file that are read; a larger file is listed as unreadable.
inline constexpr qint64 HistoryReportLimit = qint64(64) << 20;

struct THistoryRun {
    // The report's file name within the folder.
    QString File;
    // Why it cannot be read; empty when it was read.
    QString Unreadable;
    // When it started: the report's own time, or for an unreadable one the time its name gives.
    QDateTime Started;
    QString Ended;
    QString Package;
    QString Outcome;
    // The file name of the report of the interrupted run it resumes; empty when it resumes none.
    QString Resumes;
    // Each device as the report names it: name, serial, card, channel, driver, firmware,
    // offered, after, result and result_text, in the report's own JSON forms.
    std::vector<QJsonObject> Devices;
};

// Reads the bytes of path, refusing what no report is: a symbolic link, anything but a regular
// file (a FIFO is opened without waiting for a writer), a file of another user, a file larger
// than HistoryReportLimit. Answers why in why, with empty bytes.
QByteArray ReadReportBytes(int folder, const QByteArray &name, QString &why);

// A report's document read into a run; Unreadable says why when it is none of this program's.
THistoryRun HistoryRunFromJson(const QString &file, const QByteArray &bytes);

// Every *.json report in folder, newest first; a missing folder has no runs. Answers why the
// folder itself cannot be read in why.
std::vector<THistoryRun> ReadRunHistory(const QString &folder, QString &why);

// The runs that took the device of that serial number, with that device only in each; a report
// that cannot be read is kept too, since it may hold the device.
std::vector<THistoryRun> RunsOfDevice(std::vector<THistoryRun> runs, const QString &serial);

// A device's result as its report words it, and after it the verdict after the power cycle where
// a later start checked it: "updated; updated after the power cycle".
QString HistoryResultWords(const QJsonObject &device);
