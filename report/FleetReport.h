// Many hosts' saved reports as one table, for velmora-firmware-cli report merge: a row per host,
// run and device, written as CSV, one HTML page, JUnit XML or JSON. A file that cannot be read
// is a row saying why, and never stops the others. docs/report.md describes the table.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// How a row counts: updated or already up to date; left out on purpose; anything else.
enum class TFleetStatus { Pass, Skip, Fail };

struct TFleetRow {
    // The report's file, as it was found.
    QString File;
    QString Host;
    // The run's start as the report gives it, and as a time to order by.
    QString Started;
    QDateTime StartedTime;
    // The same in milliseconds since the epoch, 0 when it is not known: the order's key.
    qint64 StartedMs = 0;
    // The run's outcome: "success", "failure", "interrupted"; "plan" for an update plan, "error"
    // for a command that ended before its run, "unreadable" for a file that cannot be read.
    QString Outcome;
    // The device; none for a row of a whole run (an error, an unreadable file, no device).
    bool HasDevice = false;
    QString Device;
    QString Serial;
    // Its firmware before, and after (a plan: the version it would get); "?" when not known.
    QString Before;
    QString After;
    // Their numbers as the report gives them (none when it gives none), and whether the version
    // after is known at all.
    std::optional<std::array<qint64, 3>> BeforeNumbers;
    std::optional<std::array<qint64, 3>> AfterNumbers;
    bool AfterKnown = false;
    // A run's result, a plan's action ("update", "skip"), an error's code, "unreadable" or
    // "no_device"; and the same in words.
    QString Verdict;
    QString VerdictText;
    QString SkipReason;
    std::optional<qint64> DurationMs;
    TFleetStatus Status = TFleetStatus::Fail;
    // Its place in its report, to keep the report's order.
    int Index = 0;
};

struct TFleetOptions {
    // Names each report's host by the folder it is in (the playbook keeps a host's reports in
    // <report_dir>/<host>/), instead of the host the report names.
    bool HostFromFolder = false;
};

// The rows of one document: a run report (format 1 to 3), an update plan or an error document.
// Anything else is one row saying why it cannot be read.
std::vector<TFleetRow> FleetRowsOfDocument(const QString &file, const QByteArray &bytes,
                                           const TFleetOptions &options = {});
// A row of a file that cannot be read, and why.
TFleetRow UnreadableRow(const QString &file, const QString &why, const TFleetOptions &options = {});

// Every report of paths: a path that is a folder gives each *.json file under it (subfolders
// too, links not followed), a path that is a file that file. Each file is read as the history
// reads one (no link, no FIFO, no file of another user, at most HistoryReportLimit bytes).
// The rows are ordered by host, run start, file, then the report's own order.
std::vector<TFleetRow> ReadFleetRows(const QStringList &paths, const TFleetOptions &options = {});

// Orders rows by host, run start, file, then the report's order.
void SortFleetRows(std::vector<TFleetRow> &rows);
// Keeps only each device's newest run (by host, name and serial); a row without a device is kept
// unless a newer run of its host is there.
std::vector<TFleetRow> LatestFleetRows(const std::vector<TFleetRow> &rows);
// Whether any row failed.
bool AnyFleetRowFailed(const std::vector<TFleetRow> &rows);

// A text made safe for a spreadsheet cell: one that begins with =, +, - or @ (or a tab or a
// carriage return) gets a leading apostrophe, so that no spreadsheet takes it for a formula.
QString SpreadsheetSafe(const QString &text);

// The table as RFC 4180 CSV (CRLF line ends, a header line), as HTML, as JUnit XML, as JSON.
// A plan's table says it is a plan.
QByteArray FleetCsv(const std::vector<TFleetRow> &rows);
QByteArray FleetHtml(const std::vector<TFleetRow> &rows);
QByteArray FleetJunit(const std::vector<TFleetRow> &rows);
QByteArray FleetJson(const std::vector<TFleetRow> &rows);
