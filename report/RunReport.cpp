/*
 * Turns a TRunRecord into the two files of a run report, an indented JSON document and a plain
 * text report, and finds the folder and free names for them. PrepareReportFiles picks a pair of
 * names from the run's start time, then WriteRunReport writes both atomically and removes the JSON
 * again when the text cannot be written, so a report is the two files or nothing. Both forms cut
 * overlong log lines through KeptLogLine; the text form also escapes control characters in what
 * came from outside and shows each log line in its last redrawn state. SaveLogText writes a bare
 * log on its own.
 */
#include "RunReport.h"

#include <QCoreApplication>

#include "AtomicFile.h"
#include "JsonVocabulary.h"
#include "LineJoining.h"
#include "PowerCycle.h"
#include "RunPlan.h"
#include "RunSummary.h"
#include "SafeText.h"
#include "Verification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Joined under the state home by ReportFolder, giving for example
// $XDG_STATE_HOME/velmora-firmware-update/runs.
const QString StateSubfolder = QStringLiteral("velmora-firmware-update/runs");

// Local time with its offset from UTC, so that the moment is plain wherever the report is read.
QString TimeText(const QDateTime &time) {
    // A time never set, such as that of a device the run never took, gives empty text; device
    // times then pass through TextOrNull to null, while the root's started and ended keep the
    // empty string.
    if (!time.isValid())
        return {};
    // Converting to its own offset keeps the wall-clock time but makes the ISO text end in that
    // offset, such as +02:00, instead of a bare local time.
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

// Keeps every line and their order, only cutting each one that is too long; the JSON keeps the
// lines raw, carriage returns included, unlike the text report.
QStringList KeptLog(const QStringList &log) {
    QStringList kept;
    kept.reserve(log.size());
    for (const QString &line : log)
        kept << KeptLogLine(line);
    return kept;
}

// Empty text is written as JSON null, so a reader never has to tell an empty string from a missing
// value.
QJsonValue TextOrNull(const QString &text) {
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// An interrupted run wins over everything else, and a run whose outcome was never shown counts as
// a failure even when Success is set.
QString OutcomeKey(const TRunRecord &record) {
    if (record.Interrupted)
        return QStringLiteral("interrupted");
    return record.OutcomeShown && record.Success ? QStringLiteral("success")
                                                 : QStringLiteral("failure");
}

// Empty when no outcome was shown, which becomes null in the JSON; these English words stay fixed
// here, while ReportText shows the translated ones.
QString StatusText(const TRunRecord &record) {
    if (!record.OutcomeShown)
        return {};
    return record.Success ? QStringLiteral("Success!") : QStringLiteral("Failure!");
}

// The per-device part of the JSON; ReportJson adds the two power-cycle keys after it.
QJsonObject DeviceJson(const TDeviceRecord &device) {
    // What the list showed when the run took the device, named as in every other document.
    QJsonObject object = DeviceFactsJson({device.Name, device.Serial, device.Card, device.Channel,
                                          device.Driver, device.Before, device.Offered});
    object.insert(QStringLiteral("selected_set_folder"), TextOrNull(device.SetFolder));
    // A device the closing refresh did not find has a null after, and version_changed is then
    // false even if the version did change.
    object.insert(QStringLiteral("after"), device.Found
                                               ? QJsonValue(DeviceVersionJson(device.After))
                                               : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("version_changed"), device.Found && device.After != device.Before);
    object.insert(QStringLiteral("programmed"), device.Programmed);
    // The status exists only once the call returned; a call that never returned or was never made
    // gives null.
    object.insert(QStringLiteral("library_status"),
                  device.Programmed ? QJsonValue(device.Status) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("restarted"), device.Restarted);
    object.insert(QStringLiteral("error"), TextOrNull(device.Error));
    object.insert(QStringLiteral("result"), ResultKey(device.Result));
    object.insert(QStringLiteral("skip_reason"), device.Skip
                                                     ? QJsonValue(SkipReasonKey(*device.Skip))
                                                     : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("result_text"), ResultWords(device));
    object.insert(QStringLiteral("started"), TextOrNull(TimeText(device.Started)));
    // Clamped at zero, so a clock set back between the start and the end of a step gives no
    // negative duration; null unless both times are valid.
    object.insert(QStringLiteral("duration_ms"),
                  device.Started.isValid() && device.Ended.isValid()
                      ? QJsonValue(std::max<qint64>(0, device.Started.msecsTo(device.Ended)))
                      : QJsonValue(QJsonValue::Null));
    return object;
}

} // namespace

// Lines up to ReportLineLimit UTF-16 units are kept whole; longer ones are cut, and a note tells
// how many units were dropped.
QString KeptLogLine(const QString &line) {
    if (line.size() <= ReportLineLimit)
        return line;
    // When the last unit kept would be a high surrogate, the cut moves one unit earlier so that a
    // surrogate pair is never split; with a limit of 1000 and a high surrogate at index 999, 999
    // units stay and the note counts size minus 999.
    const qsizetype cut =
        line[ReportLineLimit - 1].isHighSurrogate() ? ReportLineLimit - 1 : ReportLineLimit;
    return line.left(cut) + QCoreApplication::translate(
                                "RunReport", " … %1 more characters of this line were not kept")
                                .arg(line.size() - cut);
}

QByteArray ReportJson(const TRunRecord &record) {
    QJsonObject root;
    // The format name and its version, so a reader can check which layout it holds.
    root.insert(QStringLiteral("format"),
                FormatJson(JsonFormat::RunReport, JsonFormat::RunReportVersion));
    root.insert(QStringLiteral("program"), QStringLiteral("velmora-firmware-update"));
    root.insert(QStringLiteral("started"), TimeText(record.Started));
    root.insert(QStringLiteral("ended"), TimeText(record.Ended));
    root.insert(QStringLiteral("package"), record.Package);
    // Size and file count come from one optional, so both are numbers or both are null.
    root.insert(QStringLiteral("package_size"), record.PackageSize
                                                    ? QJsonValue(record.PackageSize->Bytes)
                                                    : QJsonValue(QJsonValue::Null));
    root.insert(QStringLiteral("package_files"), record.PackageSize
                                                     ? QJsonValue(record.PackageSize->Files)
                                                     : QJsonValue(QJsonValue::Null));
    root.insert(QStringLiteral("host"), TextOrNull(record.Host));
    root.insert(QStringLiteral("machine"), TextOrNull(record.Machine));
    root.insert(QStringLiteral("program_version"), TextOrNull(record.ProgramVersion));
    root.insert(QStringLiteral("seal"), SealJson(record.Seal));
    root.insert(QStringLiteral("outcome"), OutcomeKey(record));
    root.insert(QStringLiteral("status_text"), TextOrNull(StatusText(record)));
    root.insert(QStringLiteral("power_cycle_required"), record.NeedsPowerCycle);
    root.insert(QStringLiteral("list_read_after_run"), record.ListRead);
    root.insert(QStringLiteral("power_cycle"), PowerCycleJson(record));
    // Null for any run that does not take up an interrupted one; an empty file name, meaning that
    // run's report was not saved, becomes null.
    root.insert(QStringLiteral("resumes"),
                record.Resumes ? QJsonValue(QJsonObject{
                                     {QStringLiteral("started"), TimeText(record.Resumes->Started)},
                                     {QStringLiteral("file"), TextOrNull(record.Resumes->File)}})
                               : QJsonValue(QJsonValue::Null));
    // Computed once for the whole record; a device is marked as awaiting only when the run as a
    // whole awaits a power cycle too.
    const bool awaits = AwaitsPowerCycle(record);
    QJsonArray devices;
    for (const TDeviceRecord &device : record.Devices) {
        QJsonObject object = DeviceJson(device);
        // Its verdict after the power cycle is added by the start that checks it.
        object.insert(QStringLiteral("awaits_power_cycle"), awaits && AwaitsPowerCycle(device));
        // Always null here: the later start that checks the device after the power cycle fills it
        // in.
        object.insert(QStringLiteral("after_power_cycle"), QJsonValue::Null);
        devices.append(object);
    }
    root.insert(QStringLiteral("devices"), devices);
    root.insert(QStringLiteral("log"), QJsonArray::fromStringList(KeptLog(record.Log)));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The human-readable report: a header, one or two lines per device, then the log as it was shown.
QByteArray ReportText(const TRunRecord &record) {
    // What came from the devices, the libraries and the file system is shown with its control
    // characters escaped.
    using SafeText::Escaped;
    QStringList lines;
    lines << QCoreApplication::translate("RunReport", "Velmora firmware update: run report");
    lines << QCoreApplication::translate("RunReport", "Started:  %1").arg(TimeText(record.Started));
    lines << QCoreApplication::translate("RunReport", "Ended:    %1").arg(TimeText(record.Ended));
    lines << QCoreApplication::translate("RunReport", "Package:  %1").arg(Escaped(record.Package));
    // A resumed run whose report could not be saved is named by its start time alone, with words
    // saying its report is missing.
    if (record.Resumes)
        lines << QCoreApplication::translate("RunReport", "Resumes:  the run started %1 (%2)")
                     .arg(TimeText(record.Resumes->Started),
                          record.Resumes->File.isEmpty()
                              ? QCoreApplication::translate("RunReport", "its report was not saved")
                              : Escaped(record.Resumes->File));
    // Three cases: unsealed, sealed without a signature, or sealed and signed, naming the signer's
    // fingerprint.
    lines << (!record.Seal.Sealed ? QCoreApplication::translate("RunReport", "Seal:     unsealed")
              : record.Seal.Fingerprint.isEmpty()
                  ? QCoreApplication::translate("RunReport",
                                                "Seal:     SHA256SUMS %1, %2 files, not signed")
                        .arg(record.Seal.Digest)
                        .arg(record.Seal.Files)
                  : QCoreApplication::translate("RunReport",
                                                "Seal:     SHA256SUMS %1, %2 files, signed by %3")
                        .arg(record.Seal.Digest)
                        .arg(record.Seal.Files)
                        .arg(record.Seal.Fingerprint));
    // The "ProgrammingRun" context reuses the very strings the window and the CLI translated, so
    // the report matches what the operator saw.
    QString outcome =
        record.Interrupted ? QCoreApplication::translate(
                                 "RunReport", "Interrupted (the program ended during the run)")
        // In the words the window and the CLI showed; the JSON keeps the English.
        : record.OutcomeShown
            ? (record.Success ? QCoreApplication::translate("ProgrammingRun", "Success!")
                              : QCoreApplication::translate("ProgrammingRun", "Failure!"))
            : QCoreApplication::translate("RunReport",
                                          "Failure (an error ended the run before its outcome)");
    // Appended to whichever outcome was chosen, interrupted runs included.
    if (record.NeedsPowerCycle)
        outcome += QCoreApplication::translate("RunReport",
                                               " A complete shutdown of the computer is required.");
    lines << QCoreApplication::translate("RunReport", "Outcome:  %1").arg(outcome);
    lines << QString() << QCoreApplication::translate("RunReport", "Devices:");
    // The heading still appears, so an empty run says so instead of ending abruptly.
    if (record.Devices.empty())
        lines << QCoreApplication::translate("RunReport", "  none checked");
    for (const TDeviceRecord &device : record.Devices) {
        // The plan's remark where the change was no plain update: a reinstall says so.
        const QString remark = device.Skip ? QString() : PlanRemarkWords(device.Remark);
        lines << QStringLiteral("  ") +
                     Escaped(remark.isEmpty()
                                 ? SummaryLine(device)
                                 : QCoreApplication::translate("RunReport", "%1 (planned: %2)")
                                       .arg(SummaryLine(device), remark));
        const QString setFolder = device.SetFolder.isEmpty()
                                      ? QCoreApplication::translate("RunReport", "none")
                                      : device.SetFolder;
        const QString offered = device.Offered.Text.empty()
                                    ? QCoreApplication::translate("RunReport", "none")
                                    : QString::fromStdString(device.Offered.Text);
        // The call that was going on when the program ended has no status to tell, not even none.
        if (device.Result == TDeviceResult::Interrupted) {
            lines << Escaped(
                QCoreApplication::translate(
                    "RunReport", "    card %1, channel %2, driver %3, set folder %4, offered %5")
                    .arg(device.Card)
                    .arg(device.Channel)
                    .arg(device.Driver, setFolder, offered));
            continue;
        }
        // The status slot tells the number, or why there is none: a call that never returned, or
        // no call at all.
        lines << Escaped(
            QCoreApplication::translate(
                "RunReport", "    card %1, channel %2, driver %3, set folder %4, offered %5, "
                             "library status %6")
                .arg(device.Card)
                .arg(device.Channel)
                .arg(
                    device.Driver, setFolder, offered,
                    device.Programmed ? QString::number(device.Status)
                    : device.NoReturn
                        ? QCoreApplication::translate("RunReport", "none (the call did not return)")
                        : QCoreApplication::translate("RunReport", "none (not programmed)")));
    }
    lines << QString() << QCoreApplication::translate("RunReport", "Log:");
    // Each line as the log box shows it: of a line redrawn with carriage returns, its last state.
    for (const QString &line : record.Log)
        lines << SafeText::EscapedKeepingLines(KeptLogLine(ShownLine(line).toString()));
    // Every line, the last included, ends in a newline, and the text is written as UTF-8.
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// An empty or relative XDG_STATE_HOME is ignored, as the XDG rules require; with an empty one and
// a home of /home/u the folder is /home/u/.local/state/velmora-firmware-update/runs.
QString ReportFolder(const QString &stateHome, const QString &home) {
    const QString base = !stateHome.isEmpty() && QDir::isAbsolutePath(stateHome)
                             ? stateHome
                             : QDir(home).filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(StateSubfolder);
}

QString ReportFolder() {
    return ReportFolder(qEnvironmentVariable("XDG_STATE_HOME"), QDir::homePath());
}

// Local time with hyphens in place of colons, so the name needs no characters that some file
// systems reject, and names of one offset sort by time.
QString ReportBaseName(const QDateTime &started) {
    return started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// Clears files first, so a caller that gets an error never holds stale names.
QString PrepareReportFiles(const QString &folder, const QDateTime &started, TReportFiles &files) {
    files = {};
    if (const QString why = MakeFolder(folder); !why.isEmpty())
        return QCoreApplication::translate("RunReport", "the folder %1 cannot be made (%2)")
            .arg(folder, why);
    const QDir dir(folder);
    const QString base = ReportBaseName(started);
    QString name = base;
    // A link planted at a name, even one that leads nowhere, is kept as it is: never replaced.
    const auto taken = [&dir](const QString &file) {
        const QFileInfo info(dir.filePath(file));
        return info.exists() || info.isSymLink();
    };
    // Both names must be free, so the pair always shares one stem: when only base.txt exists, the
    // pair becomes base_2.json and base_2.txt, then base_3 and so on.
    for (int n = 2; taken(name + QStringLiteral(".json")) || taken(name + QStringLiteral(".txt"));
         ++n)
        name = QStringLiteral("%1_%2").arg(base).arg(n);
    files = {dir.filePath(name + QStringLiteral(".json")),
             dir.filePath(name + QStringLiteral(".txt"))};
    return {};
}

// Writes the JSON first and then the text, returning the first error, or empty text when both were
// written.
QString WriteRunReport(const TRunRecord &record, const TReportFiles &files) {
    if (QString error = WriteFileAtomically(files.Json, ReportJson(record)); !error.isEmpty())
        return error;
    if (QString error = WriteFileAtomically(files.Text, ReportText(record)); !error.isEmpty()) {
        QFile::remove(files.Json); // both or neither
        return error;
    }
    return {};
}

// A trailing newline only when there are lines, so an empty log writes an empty file, not a lone
// newline.
QString SaveLogText(const QStringList &lines, const QString &path) {
    QString text = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty())
        text += QLatin1Char('\n');
    return WriteFileAtomically(path, text.toUtf8());
}
