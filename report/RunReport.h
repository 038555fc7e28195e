// The saved report of a run: <state folder>/velmora-firmware-update/runs/<local date-time>.json
// and .txt, written at the end of every run. docs/report.md describes the JSON.
#pragma once

#include "RunRecord.h"

#include <QByteArray>
#include <QString>

// The most characters of one log line the report keeps: a longer line is kept that far and ends
// with a mark of how many characters were not kept.
inline constexpr qsizetype ReportLineLimit = qsizetype(1) << 20;
// A log line as the report keeps it.
QString KeptLogLine(const QString &line);

// The report's JSON document (UTF-8).
QByteArray ReportJson(const TRunRecord &record);
// The same as plain text (UTF-8): the run, one line per device, then the log.
QByteArray ReportText(const TRunRecord &record);

// The folder for the reports: $XDG_STATE_HOME/velmora-firmware-update/runs, where the state home
// is ~/.local/state when the variable is unset, empty or not an absolute path.
QString ReportFolder(const QString &stateHome, const QString &home);
QString ReportFolder();

// The report's file name without its extension: the run's local start time, e.g.
// "2026-12-15_10-30-05".
QString ReportBaseName(const QDateTime &started);

struct TReportFiles {
    QString Json;
    QString Text;
};

// Makes folder when it is missing and picks the two files' names in it: the run's start time, with
// "_2", "_3"... when a report of that name is there already. Returns why it failed, or an empty
// text.
QString PrepareReportFiles(const QString &folder, const QDateTime &started, TReportFiles &files);

// Writes both files, each atomically: a file appears whole or not at all, and when the second
// cannot be written the first is taken away again. Returns why it failed, or an empty text.
QString WriteRunReport(const TRunRecord &record, const TReportFiles &files);

// Saves log lines as plain text (UTF-8, one line each, every character kept) at path, atomically.
// Returns why it failed, or an empty text.
QString SaveLogText(const QStringList &lines, const QString &path);
