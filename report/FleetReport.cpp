/*
 * Turns saved run reports and update plans into one fleet table, and writes that table as CSV, an
 * HTML page, JUnit XML or JSON. ReadFleetRows opens each path it is given, walks folders through
 * ReadFolder, and hands each file's bytes to FleetRowsOfDocument. That function tells a plan, an
 * error document and a run report apart, and makes either one row per device (PlanRows, RunRows)
 * or one row for the whole file. A file that is reached but cannot be read, parsed or matched
 * becomes a single failed row from UnreadableRow. TRowGroups keeps each file's rows together and
 * shares host names, which ComesBefore uses to compare quickly. The writers pass all text through
 * CsvField or MarkupText.
 */
#include "FleetReport.h"

#include "JsonVocabulary.h"
#include "RunHistory.h"
#include "SafeText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Folders deeper than this under a path given are not read: a tree of reports is shallow.
constexpr int FolderDepthLimit = 16;

// This is the reason given when a file parses as JSON but its fields match no shape read here, or
// a device entry in it lacks a required field.
QString NotAReport() {
    return QCoreApplication::translate("FleetReport", "it is not a run report of this program");
}

// Gives the C library's text for an errno value. Callers save errno right after the failing call,
// because later calls such as close may change it.
QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Gives the name of the folder that holds the file. It becomes the host when HostFromFolder is
// set: "reports/alpha/run.json" gives "alpha". A relative path is first made absolute.
QString FolderHost(const QString &file) {
    return QFileInfo(file).absoluteDir().dirName();
}

// A version as a report gives it: an object (format 2 on), a text (format 1), or null.
QString VersionText(const QJsonValue &value) {
    // An object without a string "text" gives an empty text, not "?". Only a value that is neither
    // an object nor a string (null, a number, a missing key) gives "?".
    if (value.isObject())
        return value.toObject().value(QStringLiteral("text")).toString();
    if (value.isString())
        return value.toString();
    return QStringLiteral("?");
}

// A version's numbers: of its object, or of a text of format 1 read as the list shows it.
std::optional<std::array<qint64, 3>> VersionNumbers(const QJsonValue &value) {
    // A format 1 text is passed through DeviceVersionJson, and the "numbers" field of that result
    // is taken. Any other kind of value gives an undefined value, which then fails the array
    // check.
    const QJsonValue numbers =
        value.isObject()   ? value.toObject().value(QStringLiteral("numbers"))
        : value.isString() ? DeviceVersionJson(value.toString()).value(QStringLiteral("numbers"))
                           : QJsonValue();
    const QJsonArray array = numbers.toArray();
    // Anything but an array of exactly three elements gives none. toInteger turns an element that
    // is not a whole number into 0, so [3, "5", 31] gives 3, 0, 31.
    if (!numbers.isArray() || array.size() != 3)
        return std::nullopt;
    return std::array<qint64, 3>{array[0].toInteger(), array[1].toInteger(), array[2].toInteger()};
}

// The version object again, as the vocabulary gives it.
QJsonValue VersionValue(bool known, const QString &text,
                        const std::optional<std::array<qint64, 3>> &numbers) {
    // A known version is always written as an object. Its "numbers" is null when no three numbers
    // were read, so a format 1 text that could not be split still comes out as {"text": ...,
    // "numbers": null}.
    if (!known)
        return QJsonValue(QJsonValue::Null);
    return QJsonObject{{QStringLiteral("text"), text},
                       {QStringLiteral("numbers"),
                        numbers
                            ? QJsonValue(QJsonArray{(*numbers)[0], (*numbers)[1], (*numbers)[2]})
                            : QJsonValue(QJsonValue::Null)}};
}

// Any string counts as a version, even an empty one. An object counts only with a string "text". A
// null or missing value does not count, which is how a device without a known "after" is told
// apart.
bool IsVersion(const QJsonValue &value) {
    return (value.isObject() && value.toObject().value(QStringLiteral("text")).isString()) ||
           value.isString();
}

// Each device row starts as a copy of the run's row (file, host, start, outcome) and adds the
// device's own fields. If one device entry lacks a required field, the rows already built are
// thrown away and the whole file becomes one unreadable row.
std::vector<TFleetRow> RunRows(const TFleetRow &run, const QJsonObject &root) {
    std::vector<TFleetRow> rows;
    // Format 1 writes its format as a bare number and calls the earlier firmware "before". Later
    // formats call it "firmware".
    const bool oldFormat = root.value(QStringLiteral("format")).isDouble();
    const QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    for (const QJsonValue &value : devices) {
        const QJsonObject device = value.toObject();
        const QJsonValue before =
            device.value(oldFormat ? QStringLiteral("before") : QStringLiteral("firmware"));
        const QJsonValue after = device.value(QStringLiteral("after"));
        // All five fields must be present with the right types. "after", "skip_reason" and
        // "duration_ms" may be missing.
        if (!device.value(QStringLiteral("name")).isString() ||
            !device.value(QStringLiteral("serial")).isString() || !IsVersion(before) ||
            !device.value(QStringLiteral("result")).isString() ||
            !device.value(QStringLiteral("result_text")).isString())
            return {UnreadableRow(run.File, NotAReport())};
        TFleetRow row = run;
        row.HasDevice = true;
        row.Device = device.value(QStringLiteral("name")).toString();
        row.Serial = device.value(QStringLiteral("serial")).toString();
        row.Before = VersionText(before);
        row.BeforeNumbers = VersionNumbers(before);
        // When "after" is missing or null, After shows "?" and AfterKnown stays false, so
        // FleetJson writes null for it.
        row.After = IsVersion(after) ? VersionText(after) : QStringLiteral("?");
        row.AfterKnown = IsVersion(after);
        row.AfterNumbers = VersionNumbers(after);
        row.Verdict = device.value(QStringLiteral("result")).toString();
        row.VerdictText = device.value(QStringLiteral("result_text")).toString();
        row.SkipReason = device.value(QStringLiteral("skip_reason")).toString();
        // Only a non-negative number is kept, with any fraction dropped: 1520.7 gives 1520. A
        // missing, negative or text duration leaves DurationMs empty.
        const QJsonValue duration = device.value(QStringLiteral("duration_ms"));
        if (duration.isDouble() && duration.toDouble() >= 0)
            row.DurationMs = qint64(duration.toDouble());
        // A device passes when it was updated, updated after a power cycle, or skipped because it
        // was already up to date. Any other skip is Skip. Every other verdict, including one this
        // code does not know, is Fail.
        const bool passed = row.Verdict == QLatin1String("updated") ||
                            row.Verdict == QLatin1String("after_power_cycle") ||
                            (row.Verdict == QLatin1String("skipped") &&
                             row.SkipReason == QLatin1String("up_to_date"));
        row.Status = passed                                    ? TFleetStatus::Pass
                     : row.Verdict == QLatin1String("skipped") ? TFleetStatus::Skip
                                                               : TFleetStatus::Fail;
        // This is the device's place in the report. ComesBefore uses it last, to keep a report's
        // own device order.
        row.Index = int(rows.size());
        rows.push_back(std::move(row));
    }
    // A report with an empty device list still gives one row, which has no device. That row passes
    // only when the run's outcome was "success", so "failure" and "interrupted" both count as
    // failed.
    if (rows.empty()) {
        TFleetRow row = run;
        row.Verdict = QStringLiteral("no_device");
        row.VerdictText = QCoreApplication::translate("FleetReport", "no device was checked");
        row.Status =
            run.Outcome == QLatin1String("success") ? TFleetStatus::Pass : TFleetStatus::Fail;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Builds the rows of an update plan the same way RunRows builds a run's. Here the required fields
// are an "action" of exactly "update" or "skip" and its "action_text". A device that breaks these
// rules makes the whole file one unreadable row.
std::vector<TFleetRow> PlanRows(const TFleetRow &plan, const QJsonObject &root) {
    std::vector<TFleetRow> rows;
    for (const QJsonValue &value : root.value(QStringLiteral("devices")).toArray()) {
        const QJsonObject device = value.toObject();
        const QJsonValue firmware = device.value(QStringLiteral("firmware"));
        const QString action = device.value(QStringLiteral("action")).toString();
        if (!device.value(QStringLiteral("name")).isString() ||
            !device.value(QStringLiteral("serial")).isString() || !IsVersion(firmware) ||
            (action != QLatin1String("update") && action != QLatin1String("skip")) ||
            !device.value(QStringLiteral("action_text")).isString())
            return {UnreadableRow(plan.File, NotAReport())};
        TFleetRow row = plan;
        row.HasDevice = true;
        row.Device = device.value(QStringLiteral("name")).toString();
        row.Serial = device.value(QStringLiteral("serial")).toString();
        row.Before = VersionText(firmware);
        row.BeforeNumbers = VersionNumbers(firmware);
        // What it would run after the update.
        const QJsonValue after =
            action == QLatin1String("update") ? device.value(QStringLiteral("offered")) : firmware;
        row.After = IsVersion(after) ? VersionText(after) : QStringLiteral("?");
        row.AfterKnown = IsVersion(after);
        row.AfterNumbers = VersionNumbers(after);
        row.Verdict = action;
        row.VerdictText = device.value(QStringLiteral("action_text")).toString();
        row.SkipReason = device.value(QStringLiteral("skip_reason")).toString();
        // A plan changes nothing, so nothing of it fails.
        row.Status =
            action == QLatin1String("update") || row.SkipReason == QLatin1String("up_to_date")
                ? TFleetStatus::Pass
                : TFleetStatus::Skip;
        row.Index = int(rows.size());
        rows.push_back(std::move(row));
    }
    // A plan with no devices passes: nothing needs updating.
    if (rows.empty()) {
        TFleetRow row = plan;
        row.Verdict = QStringLiteral("no_device");
        row.VerdictText = QCoreApplication::translate("FleetReport", "no device would be updated");
        row.Status = TFleetStatus::Pass;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The rows of each file read, a group per file, each host's name kept once.
struct TRowGroups {
    // Holds one vector per file, in the order the files were read. The group of an unreadable or
    // error file holds exactly one row.
    std::vector<std::vector<TFleetRow>> Groups;
    // Each host name is kept once here, so the rows of every file from that host can share one
    // copy of the text.
    QSet<QString> Hosts;

    // Every row of one file carries the same host, because all are copied from one base row. The
    // first row's host therefore stands for them all.
    void push_back(std::vector<TFleetRow> rows) {
        if (!rows.empty()) {
            // QSet::insert returns the stored element when an equal one is already there. Later
            // files thus get the first file's string data, and ComesBefore can see that two hosts
            // are equal by their data pointer alone.
            const QString host = *Hosts.insert(rows.front().Host);
            for (TFleetRow &row : rows)
                row.Host = host;
        }
        Groups.push_back(std::move(rows));
    }
};

// Reads the file name in the folder fd as the history reads a report.
void ReadInto(int folder, const QByteArray &name, const QString &shown,
              const TFleetOptions &options, TRowGroups &groups) {
    // ReadReportBytes fills in why when it cannot read the file. The file then becomes one
    // unreadable row, and nothing is parsed.
    QString why;
    const QByteArray bytes = ReadReportBytes(folder, name, why);
    if (!why.isEmpty()) {
        groups.push_back({UnreadableRow(shown, why, options)});
        return;
    }
    groups.push_back(FleetRowsOfDocument(shown, bytes, options));
}

// Each *.json file under the folder fd (which it closes), its subfolders too, links not followed.
void ReadFolder(int fd, const QString &shown, int depth, const TFleetOptions &options,
                TRowGroups &groups) {
    // fdopendir takes over the descriptor only when it succeeds. On failure the descriptor must be
    // closed here, or it would leak.
    DIR *dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        groups.push_back({UnreadableRow(shown, SystemReason(error), options)});
        return;
    }
    // All names are gathered before any file is read or any subfolder is opened, so the directory
    // stream is walked in one go. The order they come in does not matter, because ReadFleetRows
    // sorts afterwards.
    std::vector<std::pair<QByteArray, bool>> entries;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        // With AT_SYMLINK_NOFOLLOW a link is examined as itself, so a link to a folder is never
        // seen as a folder and is not descended. An entry that cannot be examined is skipped
        // without a row.
        if (::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Folders are kept whatever their name. Other entries are kept only when the name ends in
        // ".json", matched case-sensitively, so "RUN.JSON" is passed over.
        if (S_ISDIR(status.st_mode))
            entries.emplace_back(name, true);
        else if (name.endsWith(".json"))
            entries.emplace_back(name, false);
    }
    for (const auto &[name, isFolder] : entries) {
        const QString path = QDir(shown).filePath(QFile::decodeName(name));
        if (!isFolder) {
            ReadInto(::dirfd(dir), name, path, options, groups);
            continue;
        }
        // The folder given is read at depth 0, so folders down to 16 levels below it are read. A
        // folder one level deeper becomes a single unreadable row, and its contents are not looked
        // at.
        if (depth >= FolderDepthLimit) {
            groups.push_back({UnreadableRow(
                path,
                QCoreApplication::translate("FleetReport", "the folder lies too deep to be read"),
                options)});
            continue;
        }
        // O_NOFOLLOW and O_DIRECTORY make the open fail if the entry turned into a link or a file
        // after it was examined. That case then becomes an error row rather than being followed.
        const int child = ::openat(::dirfd(dir), name.constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (child < 0) {
            groups.push_back({UnreadableRow(path, SystemReason(errno), options)});
            continue;
        }
        // The child descriptor is handed over; the nested call closes it through closedir.
        ReadFolder(child, path, depth + 1, options, groups);
    }
    ::closedir(dir);
}

// The rows' order: by host, run start, file, then the report's own order. Compared in place, as
// tens of thousands of rows are sorted.
bool ComesBefore(const TFleetRow &a, const TFleetRow &b) {
    // The reports of one host share its name's text (TRowGroups): most pairs compare at once.
    if (a.Host.constData() != b.Host.constData() || a.Host.size() != b.Host.size()) {
        // Host names are compared by UTF-16 code unit and case-sensitively, so "Zeta" comes before
        // "alpha".
        if (const int host = a.Host.compare(b.Host); host != 0)
            return host < 0;
    }
    // Within a host, rows are ordered by run start, then file path, then place in the report.
    // Plans, error documents and unreadable files never set StartedMs, so they keep the field's
    // default.
    return std::tie(a.StartedMs, a.File, a.Index) < std::tie(b.StartedMs, b.File, b.Index);
}

// Fail, and any value outside the three, falls through to "fail".
QString StatusKey(TFleetStatus status) {
    switch (status) {
    case TFleetStatus::Pass:
        return QStringLiteral("pass");
    case TFleetStatus::Skip:
        return QStringLiteral("skip");
    case TFleetStatus::Fail:
        break;
    }
    return QStringLiteral("fail");
}

// An unknown duration gives an empty cell. The page script then compares that cell as text, not as
// a number.
QString DurationText(const std::optional<qint64> &ms) {
    return ms ? QString::number(*ms) : QString();
}

// A table counts as a plan only when every row comes from a plan. An empty table, or plans mixed
// with run reports, does not.
bool IsPlan(const std::vector<TFleetRow> &rows) {
    return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const TFleetRow &row) {
        return row.Outcome == QLatin1String("plan");
    });
}

// The text is escaped and guarded against formulas first. It is then quoted only when it holds a
// comma, a quote, or leading or trailing whitespace, with each inner quote doubled: a"b becomes
// "a""b".
QString CsvField(const QString &text) {
    const QString safe = SpreadsheetSafe(SafeText::Escaped(text));
    if (!safe.contains(QLatin1Char(',')) && !safe.contains(QLatin1Char('"')) &&
        safe.trimmed() == safe)
        return safe;
    return QLatin1Char('"') + QString(safe).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// Text for XML and HTML: control characters escaped as the terminal shows them, what XML 1.0
// cannot hold (U+FFFE, U+FFFF, a lone surrogate) written as "\uHHHH", and the markup's own
// characters as entities.
// Whether text holds nothing MarkupText changes: the common case, which costs no copy.
bool PlainText(const QString &text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The test matches the characters that MarkupText or SafeText::Escaped can change. unit >=
        // 0xFFFE covers exactly U+FFFE and U+FFFF, the top of the 16-bit range.
        if (unit < 0x20 || unit == 0x7F || (unit >= 0x80 && unit < 0xA0) || unit == u'&' ||
            unit == u'<' || unit == u'>' || unit == u'"' || unit == u'\'' || c.isSurrogate() ||
            unit >= 0xFFFE || SafeText::IsBidiControl(unit))
            return false;
    }
    return true;
}

QString MarkupText(const QString &text) {
    if (PlainText(text))
        return text;
    const QString escaped = SafeText::Escaped(text);
    QString out;
    out.reserve(escaped.size() + 16);
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        const QChar c = escaped[i];
        const char16_t unit = c.unicode();
        const bool pair =
            c.isHighSurrogate() && i + 1 < escaped.size() && escaped[i + 1].isLowSurrogate();
        if (pair) {
            out += c;
            out += escaped[++i];
            continue;
        }
        if (c.isSurrogate() || unit == 0xFFFE || unit == 0xFFFF) {
            out += QStringLiteral("\\u") +
                   QString::number(unit, 16).toUpper().rightJustified(4, QLatin1Char('0'));
            continue;
        }
        switch (unit) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A row without a device (no devices checked, an error document, an unreadable file) is named by
// the base name of its file.
QString DeviceCaption(const TFleetRow &row) {
    if (!row.HasDevice)
        return QCoreApplication::translate("FleetReport", "report %1")
            .arg(QFileInfo(row.File).fileName());
    return QCoreApplication::translate("FleetReport", "%1, serial %2").arg(row.Device, row.Serial);
}

QString StatusWords(TFleetStatus status) {
    switch (status) {
    case TFleetStatus::Pass:
        return QCoreApplication::translate("FleetReport", "OK");
    case TFleetStatus::Skip:
        return QCoreApplication::translate("FleetReport", "skipped");
    case TFleetStatus::Fail:
        break;
    }
    return QCoreApplication::translate("FleetReport", "FAILED");
}

// FleetHtml marks the icon aria-hidden, so screen readers read only the status words beside it.
QString StatusIcon(TFleetStatus status) {
    switch (status) {
    case TFleetStatus::Pass:
        return QStringLiteral("\u2714");
    case TFleetStatus::Skip:
        return QStringLiteral("\u2013");
    case TFleetStatus::Fail:
        break;
    }
    return QStringLiteral("\u2716");
}

// Headers stay in view while the table scrolls, and failed and skipped rows are shaded. Below 900
// pixels wide, each row of the main table becomes a block whose cells are prefixed with the text
// of their data-label.
const char *const PageStyle = R"(
body{font-family:"DejaVu Sans","Liberation Sans",Arial,sans-serif;margin:1.2em;color:#1b1b1b;background:#fff;font-size:15px}
h1{font-size:1.45em;margin:0 0 .3em}
p.note{margin:.2em 0 1em;color:#444}
.counts{display:flex;flex-wrap:wrap;gap:1.5em;margin-bottom:1.2em;align-items:flex-start}
.counts table{min-width:16em}
caption{text-align:left;font-weight:bold;padding:0 0 .3em}
.wrap{overflow-x:auto;border:1px solid #ccc}
table{border-collapse:collapse}
th,td{padding:.35em .5em;border-bottom:1px solid #ddd;text-align:left;vertical-align:top}
th{background:#eef1f4;position:sticky;top:0}
th button{font:inherit;font-weight:bold;background:none;border:0;padding:0;cursor:pointer;color:inherit;text-align:left}
th button::after{content:" \2195";color:#777}
th[aria-sort=ascending] button::after{content:" \25B2"}
th[aria-sort=descending] button::after{content:" \25BC"}
#rows td.nowrap{white-space:nowrap}
#rows td.device{min-width:9em;overflow-wrap:anywhere}
#rows td.words{min-width:12em;max-width:28em;overflow-wrap:break-word}
#rows td.file{min-width:10em;max-width:20em;overflow-wrap:anywhere;color:#444;font-size:.9em}
#rows td.num{text-align:right;white-space:nowrap}
tr.fail td{background:#fde8e8}
tr.skip td{background:#f4f4f4}
td.status{white-space:nowrap;font-weight:bold}
tr.fail td.status{color:#a30000}
tr.pass td.status{color:#1d6b2a}
@media (max-width:900px){
body{font-size:14px;margin:.6em}
.wrap{border:0;overflow:visible}
#rows,#rows thead,#rows tbody,#rows tr,#rows td{display:block}
#rows thead tr{display:flex;flex-wrap:wrap;gap:.3em;padding:.2em 0}
#rows thead th{position:static;border:1px solid #ccc;border-radius:.3em;padding:.2em .5em}
#rows tbody tr{border:1px solid #ccc;margin:.5em 0;padding:.3em .6em}
#rows td,#rows td.words,#rows td.file,#rows td.device,#rows td.num{border:0;padding:.1em 0;min-width:0;max-width:none;text-align:left;white-space:normal}
#rows td::before{content:attr(data-label) ": ";font-weight:bold;color:#444}
#rows td.status::before{content:""}
#rows tr.fail{background:#fde8e8}
#rows tr.skip{background:#f4f4f4}
}
)";

// Sorts the table by the column whose heading is clicked, numbers as numbers; a second click
// turns the order round. It fetches nothing.
const char *const PageScript = R"(
(function(){
  var table=document.getElementById('rows');
  var heads=table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads,function(head,column){
    head.querySelector('button').addEventListener('click',function(){
      var up=head.getAttribute('aria-sort')!=='ascending';
      Array.prototype.forEach.call(heads,function(h){h.removeAttribute('aria-sort');});
      head.setAttribute('aria-sort',up?'ascending':'descending');
      var body=table.tBodies[0];
      var rows=Array.prototype.slice.call(body.rows);
      var key=function(row){var c=row.cells[column];return c.hasAttribute('data-key')?c.getAttribute('data-key'):c.textContent;};
      rows.sort(function(a,b){
        var x=key(a),y=key(b),nx=Number(x),ny=Number(y);
        var order=(x!==''&&y!==''&&!isNaN(nx)&&!isNaN(ny))?nx-ny:x.localeCompare(y);
        return up?order:-order;
      });
      rows.forEach(function(row){body.appendChild(row);});
    });
  });
})();
)";

} // namespace

// The row is always Fail and never has a device. Its host comes from the folder only with
// HostFromFolder; otherwise the host stays empty, because the file's own host field could not be
// read.
TFleetRow UnreadableRow(const QString &file, const QString &why, const TFleetOptions &options) {
    TFleetRow row;
    row.File = file;
    row.Host = options.HostFromFolder ? FolderHost(file) : QString();
    row.Outcome = QStringLiteral("unreadable");
    row.Verdict = QStringLiteral("unreadable");
    row.VerdictText = QCoreApplication::translate("FleetReport", "cannot be read: %1").arg(why);
    row.Status = TFleetStatus::Fail;
    return row;
}

std::vector<TFleetRow> FleetRowsOfDocument(const QString &file, const QByteArray &bytes,
                                           const TFleetOptions &options) {
    QJsonParseError parse;
    // On a parse error, the row gives Qt's description of the error and the byte offset where it
    // was found.
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError)
        return {UnreadableRow(
            file,
            QCoreApplication::translate("FleetReport", "it is no JSON (%1 at byte %2)")
                .arg(parse.errorString())
                .arg(parse.offset),
            options)};
    // A top-level array or other non-object gives an empty object. It then matches nothing below
    // and becomes a "not a report" row.
    const QJsonObject root = document.object();
    const QJsonValue format = root.value(QStringLiteral("format"));
    const QString name = format.toObject().value(QStringLiteral("name")).toString();
    // format is either a bare number (format 1) or an object with a name and a version. A missing
    // version reads as 0.
    const int version = format.isDouble()
                            ? format.toInt()
                            : format.toObject().value(QStringLiteral("version")).toInt();

    TFleetRow base;
    base.File = file;
    // Without HostFromFolder the host comes from the report's "host" field, and is empty when that
    // is missing.
    base.Host =
        options.HostFromFolder ? FolderHost(file) : root.value(QStringLiteral("host")).toString();
    // Plans and error documents are recognised before any start time is read, so their rows keep
    // Started empty.
    if (name == QLatin1String(JsonFormat::UpdatePlan) &&
        root.value(QStringLiteral("devices")).isArray()) {
        base.Outcome = QStringLiteral("plan");
        return PlanRows(base, root);
    }
    if (name == QLatin1String(JsonFormat::Error) && root.value(QStringLiteral("code")).isString() &&
        root.value(QStringLiteral("message")).isString()) {
        base.Outcome = QStringLiteral("error");
        base.Verdict = root.value(QStringLiteral("code")).toString();
        base.VerdictText = root.value(QStringLiteral("message")).toString();
        base.Status = TFleetStatus::Fail;
        return {base};
    }
    // Format 1 named itself with the number 1; later formats keep the fields read here.
    const bool report = (format.isDouble() && version == 1) ||
                        (name == QLatin1String(JsonFormat::RunReport) && version >= 2);
    base.Started = root.value(QStringLiteral("started")).toString();
    base.StartedTime = QDateTime::fromString(base.Started, Qt::ISODate);
    base.StartedMs = base.StartedTime.isValid() ? base.StartedTime.toMSecsSinceEpoch() : 0;
    const QString outcome = root.value(QStringLiteral("outcome")).toString();
    // A run report also needs a start time in ISO format, one of the three outcomes, and a device
    // array. A file missing any of these becomes a single row.
    if (!report || !base.StartedTime.isValid() ||
        (outcome != QLatin1String("success") && outcome != QLatin1String("failure") &&
         outcome != QLatin1String("interrupted")) ||
        !root.value(QStringLiteral("devices")).isArray())
        return {UnreadableRow(file, NotAReport(), options)};
    base.Outcome = outcome;
    std::vector<TFleetRow> rows = RunRows(base, root);
    // A device that broke the file makes it one unreadable row, named by its folder too.
    if (rows.size() == 1 && rows[0].Outcome == QLatin1String("unreadable"))
        rows[0].Host = base.Host;
    return rows;
}

// Each path is split into its parent folder and its last name. The parent is opened, and the name
// is then looked at relative to that open folder. With "reports/", the name is empty and the
// parent is "reports"; with a bare "run.json", the parent is ".".
std::vector<TFleetRow> ReadFleetRows(const QStringList &paths, const TFleetOptions &options) {
    TRowGroups groups;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        const QByteArray parent = QFile::encodeName(info.path());
        const QByteArray name = QFile::encodeName(info.fileName());
        const int folder =
            ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
        if (folder < 0) {
            groups.push_back({UnreadableRow(path, SystemReason(errno), options)});
            continue;
        }
        struct stat status {};
        // The name is examined without following a link, so a link given as the last part of a
        // path is not treated as a folder.
        if (name.isEmpty() ||
            ::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            // A path ending in "/" names its folder.
            const int error = errno;
            if (name.isEmpty()) {
                // ReadFolder takes over the folder's descriptor and closes it, so the loop must
                // continue here without reaching the close below.
                ReadFolder(folder, path, 0, options, groups);
                continue;
            }
            // The error number was saved before the name check, because close could change errno.
            groups.push_back({UnreadableRow(path, SystemReason(error), options)});
            ::close(folder);
            continue;
        }
        // A folder given by the user is read from depth 0, and the open fails rather than follow a
        // link swapped in after the check.
        if (S_ISDIR(status.st_mode)) {
            const int child =
                ::openat(folder, name.constData(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (child < 0)
                groups.push_back({UnreadableRow(path, SystemReason(errno), options)});
            else
                ReadFolder(child, path, 0, options, groups);
        } else {
            // A plain file is read relative to the open parent folder.
            ReadInto(folder, name, path, options, groups);
        }
        ::close(folder);
    }
    // The files are put in order, each with its rows in the report's order: far fewer than rows.
    std::stable_sort(groups.Groups.begin(), groups.Groups.end(),
                     [](const std::vector<TFleetRow> &a, const std::vector<TFleetRow> &b) {
                         // Every group holds at least one row, because each reader returns one or
                         // more. All rows of a group share host, start and file, so sorting groups
                         // by their first row gives the same order as sorting every row.
                         return ComesBefore(a.front(), b.front());
                     });
    std::vector<TFleetRow> rows;
    // The total is counted first so the result is allocated once.
    size_t count = 0;
    for (const std::vector<TFleetRow> &group : groups.Groups)
        count += group.size();
    rows.reserve(count);
    // The rows are moved out, leaving the groups holding moved-from rows.
    for (std::vector<TFleetRow> &group : groups.Groups)
        for (TFleetRow &row : group)
            rows.push_back(std::move(row));
    return rows;
}

// Uses the same order as ReadFleetRows, for rows from any source. The sort is stable, so rows that
// compare equal keep their order. Hosts that do not share one string's data take the slower path
// of a full text comparison.
void SortFleetRows(std::vector<TFleetRow> &rows) {
    std::stable_sort(rows.begin(), rows.end(), ComesBefore);
}

std::vector<TFleetRow> LatestFleetRows(const std::vector<TFleetRow> &rows) {
    // A row with no valid start time counts as the oldest possible, so any dated run of the same
    // device or host wins over it.
    const auto time = [](const TFleetRow &row) {
        return row.StartedTime.isValid() ? row.StartedTime.toMSecsSinceEpoch()
                                         : std::numeric_limits<qint64>::min();
    };
    // Each device's newest run and file, and each host's newest run.
    std::map<std::tuple<QString, QString, QString>, std::pair<qint64, QString>> newest;
    std::map<QString, qint64> hostNewest;
    for (const TFleetRow &row : rows) {
        if (row.Outcome == QLatin1String("unreadable"))
            continue;
        // Every readable row updates its host's newest time, whether or not it has a device.
        auto &host = hostNewest.try_emplace(row.Host, time(row)).first->second;
        host = std::max(host, time(row));
        if (!row.HasDevice)
            continue;
        const auto key = std::make_tuple(row.Host, row.Device, row.Serial);
        const auto mark = std::make_pair(time(row), row.File);
        auto [at, added] = newest.try_emplace(key, mark);
        // Pairs compare by time and then by file path. When two reports of one device start at the
        // same moment, the one whose path sorts later wins, for example b.json over a.json.
        if (!added && at->second < mark)
            at->second = mark;
    }
    std::vector<TFleetRow> kept;
    for (const TFleetRow &row : rows) {
        // Unreadable rows are always kept, so no failure is hidden. Every other row's host and key
        // were added in the first loop, so operator[] adds nothing here.
        if (row.Outcome == QLatin1String("unreadable"))
            kept.push_back(row);
        else if (!row.HasDevice ? time(row) >= hostNewest[row.Host]
                                : newest[std::make_tuple(row.Host, row.Device, row.Serial)] ==
                                      std::make_pair(time(row), row.File))
            kept.push_back(row);
    }
    return kept;
}

// Unreadable files, error documents, and plans of any kind never reach Fail in PlanRows, so a plan
// alone never counts as failed.
bool AnyFleetRowFailed(const std::vector<TFleetRow> &rows) {
    return std::any_of(rows.begin(), rows.end(),
                       [](const TFleetRow &row) { return row.Status == TFleetStatus::Fail; });
}

// A leading apostrophe makes a spreadsheet show text as text rather than run it as a formula: "-5"
// becomes "'-5" and "=SUM(A1)" becomes "'=SUM(A1)". Empty text is returned as it is.
QString SpreadsheetSafe(const QString &text) {
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
        first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
        return QLatin1Char('\'') + text;
    return text;
}

// Lines end in CR LF, and the header names the twelve columns in the order of the fields below.
// Rows without a device leave both firmware cells empty. The result is UTF-8 without a byte-order
// mark.
QByteArray FleetCsv(const std::vector<TFleetRow> &rows) {
    QString out = QStringLiteral("host,run_started,outcome,device,serial,firmware_before,"
                                 "firmware_after,verdict,verdict_text,status,duration_ms,file\r\n");
    for (const TFleetRow &row : rows) {
        const QStringList fields = {row.Host,
                                    row.Started,
                                    row.Outcome,
                                    row.Device,
                                    row.Serial,
                                    row.HasDevice ? row.Before : QString(),
                                    row.HasDevice ? row.After : QString(),
                                    row.Verdict,
                                    row.VerdictText,
                                    StatusKey(row.Status),
                                    DurationText(row.DurationMs),
                                    row.File};
        QStringList cells;
        for (const QString &field : fields)
            cells << CsvField(field);
        out += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray FleetHtml(const std::vector<TFleetRow> &rows) {
    const bool plan = IsPlan(rows);
    const QString title =
        plan ? QCoreApplication::translate("FleetReport", "Velmora firmware update: fleet plan")
             : QCoreApplication::translate("FleetReport", "Velmora firmware update: fleet report");
    QString page;
    // The reserve is an estimate, at about 700 characters a row, to spare repeated growth.
    page.reserve(qsizetype(rows.size()) * 700 + 8000);
    // The page's language is that of the default locale. The security policy blocks every fetch
    // and allows only the inline style and script.
    page +=
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                       // Nothing is loaded from anywhere: only the page's own style and script.
                       "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                       "'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n<title>")
            .arg(QLocale().bcp47Name());
    page += MarkupText(title) + QStringLiteral("</title>\n<style>") + QLatin1String(PageStyle) +
            QStringLiteral("</style>\n</head>\n<body>\n<h1>") + MarkupText(title) +
            QStringLiteral("</h1>\n");
    if (plan)
        page +=
            QStringLiteral("<p class=\"note\"><strong>") +
            MarkupText(QCoreApplication::translate(
                "FleetReport", "A plan: check mode changed nothing. Each row says what an update "
                               "would do.")) +
            QStringLiteral("</strong></p>\n");
    // std::map keeps verdicts and hosts in key order, so both count tables come out sorted.
    qsizetype failed = 0;
    std::map<QString, qsizetype> verdicts;
    struct THostCount {
        qsizetype Rows = 0, Passed = 0, Skipped = 0, Failed = 0;
    };
    std::map<QString, THostCount> hosts;
    for (const TFleetRow &row : rows) {
        ++verdicts[row.Verdict];
        THostCount &host = hosts[row.Host];
        ++host.Rows;
        if (row.Status == TFleetStatus::Fail) {
            ++failed;
            ++host.Failed;
        } else if (row.Status == TFleetStatus::Skip) {
            ++host.Skipped;
        } else {
            ++host.Passed;
        }
    }
    // Chained arg calls are used here because the three values are numbers and can hold no "%".
    page +=
        QStringLiteral("<p class=\"note\">") +
        MarkupText(QCoreApplication::translate("FleetReport", "%1 rows from %2 hosts; %3 failed.")
                       .arg(rows.size())
                       .arg(hosts.size())
                       .arg(failed)) +
        QStringLiteral("</p>\n<div class=\"counts\">\n<table id=\"verdicts\"><caption>") +
        MarkupText(QCoreApplication::translate("FleetReport", "Rows per verdict")) +
        QStringLiteral("</caption>\n<tr><th>") +
        MarkupText(QCoreApplication::translate("FleetReport", "Verdict")) +
        QStringLiteral("</th><th>") +
        MarkupText(QCoreApplication::translate("FleetReport", "Rows")) +
        QStringLiteral("</th></tr>\n");
    // The verdict key (such as "updated") is counted, not its words, so runs written in different
    // languages still add up together.
    for (const auto &[verdict, count] : verdicts)
        page += QStringLiteral("<tr><td>%1</td><td class=\"num\">%2</td></tr>\n")
                    .arg(MarkupText(verdict), QString::number(count));
    page += QStringLiteral("</table>\n<table id=\"hosts\"><caption>") +
            MarkupText(QCoreApplication::translate("FleetReport", "Rows per host")) +
            QStringLiteral("</caption>\n<tr>");
    for (const QString &heading : {QCoreApplication::translate("FleetReport", "Host"),
                                   QCoreApplication::translate("FleetReport", "Rows"),
                                   QCoreApplication::translate("FleetReport", "OK"),
                                   QCoreApplication::translate("FleetReport", "Skipped"),
                                   QCoreApplication::translate("FleetReport", "Failed")})
        page += QStringLiteral("<th>") + MarkupText(heading) + QStringLiteral("</th>");
    page += QStringLiteral("</tr>\n");
    for (const auto &[host, count] : hosts)
        page += QStringLiteral("<tr%1><td>%2</td><td class=\"num\">%3</td><td class=\"num\">%4</td>"
                               "<td class=\"num\">%5</td><td class=\"num\">%6</td></tr>\n")
                    // All at once: a host's name may hold "%3".
                    .arg(count.Failed > 0 ? QStringLiteral(" class=\"fail\"") : QString(),
                         MarkupText(host.isEmpty() ? QStringLiteral("?") : host),
                         QString::number(count.Rows), QString::number(count.Passed),
                         QString::number(count.Skipped), QString::number(count.Failed));
    page += QStringLiteral("</table>\n</div>\n<div class=\"wrap\">\n<table id=\"rows\">\n"
                           "<thead><tr>");
    const QStringList headings = {QCoreApplication::translate("FleetReport", "Status"),
                                  QCoreApplication::translate("FleetReport", "Host"),
                                  QCoreApplication::translate("FleetReport", "Run started"),
                                  QCoreApplication::translate("FleetReport", "Outcome"),
                                  QCoreApplication::translate("FleetReport", "Device"),
                                  QCoreApplication::translate("FleetReport", "Serial"),
                                  QCoreApplication::translate("FleetReport", "Firmware"),
                                  QCoreApplication::translate("FleetReport", "Verdict"),
                                  QCoreApplication::translate("FleetReport", "Duration (s)"),
                                  QCoreApplication::translate("FleetReport", "Report file")};
    // Each cell names its column, for the narrow page that shows a row as a block of lines.
    QStringList labels;
    // Each heading is escaped once and reused as the data-label of every cell in its column.
    for (const QString &heading : headings) {
        labels << MarkupText(heading);
        page += QStringLiteral("<th scope=\"col\"><button type=\"button\">") + labels.last() +
                QStringLiteral("</button></th>");
    }
    page += QStringLiteral("</tr></thead>\n<tbody>\n");
    // The rows go into the page as UTF-8 one by one: a page of many thousand rows is not held
    // twice.
    QByteArray bytes = page.toUtf8();
    bytes.reserve(bytes.size() + qsizetype(rows.size()) * 1200 + 4096);
    for (const TFleetRow &row : rows) {
        QString line;
        const QString status = StatusKey(row.Status);
        // Failed rows first when sorted by status.
        const int order = row.Status == TFleetStatus::Fail   ? 0
                          : row.Status == TFleetStatus::Skip ? 1
                                                             : 2;
        // All five values are substituted in one arg call, so a "%" sign inside one of them is not
        // read as a placeholder.
        line += QStringLiteral(
                    "<tr class=\"%1\"><td class=\"status\" data-key=\"%2\" data-label=\"%5\">"
                    "<span aria-hidden=\"true\">%3</span> %4</td>")
                    .arg(status, QString::number(order), StatusIcon(row.Status),
                         MarkupText(StatusWords(row.Status)), labels[0]);
        // The two versions are escaped separately around a literal arrow. Rows without a device
        // get an empty cell.
        const QString firmware =
            row.HasDevice
                ? MarkupText(row.Before) + QStringLiteral(" \u2192 ") + MarkupText(row.After)
                : QString();
        // attributes either starts with a space or is empty, so the td tag stays well formed.
        const auto cell = [&labels](int column, const QString &attributes, const QString &text) {
            return QStringLiteral("<td data-label=\"%1\"%2>%3</td>")
                .arg(labels[column], attributes, text);
        };
        const QString nowrap = QStringLiteral(" class=\"nowrap\"");
        line += cell(1, nowrap, MarkupText(row.Host));
        // The local time as the report has it, to the second; its offset in the cell's title.
        line += cell(2,
                     QStringLiteral(" class=\"nowrap\" data-key=\"%1\" title=\"%2\"")
                         .arg(QString::number(row.StartedMs), MarkupText(row.Started)),
                     MarkupText(row.Started.left(19).replace(QLatin1Char('T'), QLatin1Char(' '))));
        line += cell(3, QString(), MarkupText(row.Outcome));
        line += cell(4, QStringLiteral(" class=\"device\""), MarkupText(row.Device));
        line += cell(5, nowrap, MarkupText(row.Serial));
        line += cell(6, QString(), firmware);
        line += cell(7, QStringLiteral(" class=\"words\""), MarkupText(row.VerdictText));
        // The sort key is in milliseconds, but seconds are shown with one decimal: 1520 shows as
        // "1.5". An unknown duration leaves both empty.
        line += cell(
            8, QStringLiteral(" class=\"num\" data-key=\"%1\"").arg(DurationText(row.DurationMs)),
            row.DurationMs ? QString::number(double(*row.DurationMs) / 1000.0, 'f', 1) : QString());
        line += cell(9, QStringLiteral(" class=\"file\""), MarkupText(row.File));
        line += QStringLiteral("</tr>\n");
        bytes += line.toUtf8();
    }
    // The script comes after the table, so getElementById finds the table when the script runs.
    bytes += "</tbody>\n</table>\n</div>\n<script>";
    bytes += PageScript;
    bytes += "</script>\n</body>\n</html>\n";
    return bytes;
}

// Each host gets one suite. The vector keeps the hosts in their first-seen order, while the map
// collects each host's rows.
QByteArray FleetJunit(const std::vector<TFleetRow> &rows) {
    // A suite per host, in the rows' order.
    std::vector<QString> order;
    std::map<QString, std::vector<const TFleetRow *>> suites;
    for (const TFleetRow &row : rows) {
        auto [at, added] = suites.try_emplace(row.Host);
        if (added)
            order.push_back(row.Host);
        at->second.push_back(&row);
    }
    // An unknown duration counts as 0. Times are in seconds with three decimals: 1520 gives
    // "1.520".
    const auto seconds = [](const TFleetRow &row) {
        return QString::number(double(row.DurationMs.value_or(0)) / 1000.0, 'f', 3);
    };
    qsizetype failures = 0, skipped = 0;
    qint64 totalMs = 0;
    QString body;
    for (const QString &host : order) {
        const std::vector<const TFleetRow *> &cases = suites[host];
        qsizetype suiteFailures = 0, suiteSkipped = 0;
        qint64 suiteMs = 0;
        QString testcases;
        for (const TFleetRow *row : cases) {
            suiteMs += row->DurationMs.value_or(0);
            // A test's class is the host followed by the run's start time, or by its outcome when
            // there is no start. An empty host is written "unknown-host".
            const QString run = row->Started.isEmpty() ? row->Outcome : row->Started;
            testcases += QStringLiteral("    <testcase name=\"%1\" classname=\"%2\" time=\"%3\">")
                             .arg(MarkupText(DeviceCaption(*row)),
                                  MarkupText(QStringLiteral("%1.%2").arg(
                                      host.isEmpty() ? QStringLiteral("unknown-host") : host, run)),
                                  seconds(*row));
            // Each line escaped on its own: a line feed in a name stays escaped.
            const QString details =
                (QStringList{MarkupText(QCoreApplication::translate("FleetReport", "Verdict: %1")
                                            .arg(row->VerdictText))} +
                 (row->HasDevice ? QStringList{MarkupText(QCoreApplication::translate(
                                                              "FleetReport", "Firmware: %1 -> %2")
                                                              .arg(row->Before, row->After))}
                                 : QStringList()) +
                 QStringList{MarkupText(
                     QCoreApplication::translate("FleetReport", "Report: %1").arg(row->File))})
                    .join(QLatin1Char('\n'));
            // A failed row gets a failure element whose type is the verdict key. A skipped row
            // gets a skipped element. A passing row stays an empty testcase. No row is ever
            // counted as an error.
            if (row->Status == TFleetStatus::Fail) {
                ++suiteFailures;
                testcases +=
                    QStringLiteral("\n      <failure message=\"%1\" type=\"%2\">%3</failure>\n"
                                   "    ")
                        .arg(MarkupText(row->VerdictText), MarkupText(row->Verdict), details);
            } else if (row->Status == TFleetStatus::Skip) {
                ++suiteSkipped;
                testcases += QStringLiteral("\n      <skipped message=\"%1\"/>\n    ")
                                 .arg(MarkupText(row->VerdictText));
            }
            testcases += QStringLiteral("</testcase>\n");
        }
        failures += suiteFailures;
        skipped += suiteSkipped;
        totalMs += suiteMs;
        body +=
            QStringLiteral("  <testsuite name=\"%1\" hostname=\"%1\" tests=\"%2\" failures=\"%3\" "
                           "errors=\"0\" skipped=\"%4\" time=\"%5\">\n")
                .arg(MarkupText(host.isEmpty() ? QStringLiteral("unknown-host") : host),
                     QString::number(cases.size()), QString::number(suiteFailures),
                     QString::number(suiteSkipped),
                     QString::number(double(suiteMs) / 1000.0, 'f', 3));
        body += testcases + QStringLiteral("  </testsuite>\n");
    }
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // The counts cover all rows: tests equals the number of rows, and the time is the sum of every
    // suite's time.
    out += QStringLiteral("<testsuites name=\"%1\" tests=\"%2\" failures=\"%3\" errors=\"0\" "
                          "skipped=\"%4\" time=\"%5\">\n")
               .arg(IsPlan(rows) ? QStringLiteral("velmora-firmware-update plan")
                                 : QStringLiteral("velmora-firmware-update"))
               .arg(rows.size())
               .arg(failures)
               .arg(skipped)
               .arg(QString::number(double(totalMs) / 1000.0, 'f', 3));
    out += body + QStringLiteral("</testsuites>\n");
    return out.toUtf8();
}

QByteArray FleetJson(const std::vector<TFleetRow> &rows) {
    QJsonArray entries;
    // A field is written as null when the row has no such value, rather than as an empty string.
    const auto textOrNull = [](bool has, const QString &text) {
        return has ? QJsonValue(text) : QJsonValue(QJsonValue::Null);
    };
    for (const TFleetRow &row : rows)
        entries.append(QJsonObject{
            {QStringLiteral("file"), row.File},
            {QStringLiteral("host"), row.Host},
            {QStringLiteral("started"), textOrNull(!row.Started.isEmpty(), row.Started)},
            {QStringLiteral("outcome"), row.Outcome},
            {QStringLiteral("name"), textOrNull(row.HasDevice, row.Device)},
            {QStringLiteral("serial"), textOrNull(row.HasDevice, row.Serial)},
            {QStringLiteral("firmware"),
             VersionValue(row.HasDevice, row.Before, row.BeforeNumbers)},
            {QStringLiteral("after"),
             VersionValue(row.HasDevice && row.AfterKnown, row.After, row.AfterNumbers)},
            {QStringLiteral("verdict"), row.Verdict},
            {QStringLiteral("verdict_text"), row.VerdictText},
            {QStringLiteral("skip_reason"), textOrNull(!row.SkipReason.isEmpty(), row.SkipReason)},
            {QStringLiteral("duration_ms"),
             row.DurationMs ? QJsonValue(*row.DurationMs) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("status"), StatusKey(row.Status)}});
    // The format marker comes from FormatJson, and the plan flag is the same one that FleetHtml
    // and FleetJunit use.
    const QJsonObject root{{QStringLiteral("format"),
                            FormatJson(JsonFormat::FleetReport, JsonFormat::FleetReportVersion)},
                           {QStringLiteral("plan"), IsPlan(rows)},
                           {QStringLiteral("rows"), entries}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
