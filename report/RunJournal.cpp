#include "RunJournal.h"

#include <QCoreApplication>

#include "AtomicFile.h"
#include "RegularFile.h"
#include "SafeText.h"
#include "Verification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

namespace {

const QString Format = QStringLiteral("velmora-run-journal");
constexpr int Version = 1;

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot; -1 when
// there is no such process.
qint64 StartTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The program's name, in parentheses, may hold spaces: the fields are counted after it.
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return -1;
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    bool ok = false;
    const qint64 ticks = fields.size() > 19 ? fields[19].toLongLong(&ok) : -1;
    return ok ? ticks : -1;
}

QJsonValue Number(const std::optional<TVersionNumber> &number) {
    if (!number)
        return QJsonValue::Null;
    return QJsonArray{qint64(number->Major), qint64(number->Minor), qint64(number->Build)};
}

std::optional<TVersionNumber> ReadNumber(const QJsonValue &value) {
    const QJsonArray parts = value.toArray();
    if (parts.size() != 3)
        return std::nullopt;
    return TVersionNumber{parts[0].toInteger(), parts[1].toInteger(), parts[2].toInteger()};
}

QJsonObject DeviceJson(const TDeviceRecord &device) {
    QJsonObject object{
        {QStringLiteral("row"), device.Row},
        {QStringLiteral("name"), device.Name},
        {QStringLiteral("serial"), device.Serial},
        {QStringLiteral("card"), device.Card},
        {QStringLiteral("channel"), device.Channel},
        {QStringLiteral("driver"), device.Driver},
        {QStringLiteral("before"), device.Before},
        {QStringLiteral("offered"), QString::fromStdString(device.Offered.Text)},
        {QStringLiteral("offered_number"), Number(device.Offered.Number)},
        {QStringLiteral("set_folder"), device.SetFolder},
        {QStringLiteral("no_firmware"), device.NoFirmware},
        {QStringLiteral("skipped_after_failure"), device.SkippedAfterFailure},
        {QStringLiteral("stopped"), device.Stopped},
        {QStringLiteral("programmed"), device.Programmed},
        {QStringLiteral("status"), device.Status},
        {QStringLiteral("error"), device.Error},
        {QStringLiteral("timed_out"), device.TimedOut},
        {QStringLiteral("no_return"), device.NoReturn},
        {QStringLiteral("restarted"), device.Restarted},
    };
    if (device.Skip)
        object.insert(QStringLiteral("skip"), int(*device.Skip));
    return object;
}

TDeviceRecord ReadDevice(const QJsonObject &object) {
    TDeviceRecord device;
    device.Row = object[QStringLiteral("row")].toInt(-1);
    device.Name = object[QStringLiteral("name")].toString();
    device.Serial = object[QStringLiteral("serial")].toString();
    device.Card = object[QStringLiteral("card")].toInt();
    device.Channel = object[QStringLiteral("channel")].toInt();
    device.Driver = object[QStringLiteral("driver")].toString();
    device.Before = object[QStringLiteral("before")].toString();
    device.Offered = {object[QStringLiteral("offered")].toString().toStdString(),
                      ReadNumber(object[QStringLiteral("offered_number")])};
    device.SetFolder = object[QStringLiteral("set_folder")].toString();
    device.NoFirmware = object[QStringLiteral("no_firmware")].toBool();
    device.SkippedAfterFailure = object[QStringLiteral("skipped_after_failure")].toBool();
    device.Stopped = object[QStringLiteral("stopped")].toBool();
    device.Programmed = object[QStringLiteral("programmed")].toBool();
    device.Status = object[QStringLiteral("status")].toInt();
    device.Error = object[QStringLiteral("error")].toString();
    device.TimedOut = object[QStringLiteral("timed_out")].toBool();
    device.NoReturn = object[QStringLiteral("no_return")].toBool();
    device.Restarted = object[QStringLiteral("restarted")].toBool();
    const QJsonValue skip = object[QStringLiteral("skip")];
    if (skip.isDouble() && skip.toInt() >= 0 && skip.toInt() <= int(TSkipReason::Excluded))
        device.Skip = TSkipReason(skip.toInt());
    return device;
}

} // namespace

TJournalProcess ThisProcess() {
    const qint64 pid = ::getpid();
    return {pid, StartTicks(pid)};
}

bool IsRunning(const TJournalProcess &process) {
    return process.Id > 0 && StartTicks(process.Id) == process.StartTicks;
}

QString JournalFolder() {
    return QFileInfo(ReportFolder()).path();
}

QString JournalPath(const QString &folder, const TJournalProcess &process) {
    return QDir(folder).filePath(QStringLiteral("journal-%1.json").arg(process.Id));
}

namespace {

QJsonObject JournalRoot(const TRunRecord &record, const TJournalProcess &process,
                        std::optional<size_t> writing, const QJsonArray &devices) {
    return QJsonObject{
        {QStringLiteral("format"), Format},
        {QStringLiteral("version"), Version},
        {QStringLiteral("process"), process.Id},
        {QStringLiteral("process_start"), process.StartTicks},
        {QStringLiteral("started"), record.Started.toString(Qt::ISODateWithMs)},
        {QStringLiteral("package"), record.Package},
        {QStringLiteral("writing"), writing ? QJsonValue(qint64(*writing)) : QJsonValue::Null},
        {QStringLiteral("devices"), devices},
    };
}

} // namespace

QByteArray JournalJson(const TRunRecord &record, const TJournalProcess &process,
                       std::optional<size_t> writing) {
    QJsonArray devices;
    for (const TDeviceRecord &device : record.Devices)
        devices.append(DeviceJson(device));
    return QJsonDocument(JournalRoot(record, process, writing, devices))
        .toJson(QJsonDocument::Compact);
}

QByteArray TJournalText::Make(const TRunRecord &record, const TJournalProcess &process,
                              std::optional<size_t> writing) {
    const size_t count = record.Devices.size();
    Records.resize(std::min(Records.size(), count));
    Parts.resize(Records.size());
    QByteArray devices = "[";
    for (size_t i = 0; i < count; ++i) {
        const TDeviceRecord &device = record.Devices[i];
        if (i == Records.size()) {
            Records.push_back(device);
            Parts.push_back(QJsonDocument(DeviceJson(device)).toJson(QJsonDocument::Compact));
        } else if (!(Records[i] == device)) {
            Records[i] = device;
            Parts[i] = QJsonDocument(DeviceJson(device)).toJson(QJsonDocument::Compact);
        }
        if (i > 0)
            devices += ',';
        devices += Parts[i];
    }
    devices += ']';
    // The document's keys are in order, the devices first: the empty list it is made with is
    // the first thing after the opening brace, and the kept parts go there.
    QByteArray text = QJsonDocument(JournalRoot(record, process, writing, QJsonArray()))
                          .toJson(QJsonDocument::Compact);
    static const QByteArray emptyDevices = "{\"devices\":[]";
    if (!text.startsWith(emptyDevices))
        return JournalJson(record, process, writing);
    text.replace(qsizetype(emptyDevices.size()) - 2, 2, devices);
    return text;
}

std::optional<TJournal> ReadJournal(const QByteArray &json) {
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    if (root[QStringLiteral("format")].toString() != Format ||
        root[QStringLiteral("version")].toInt() != Version)
        return std::nullopt;
    TJournal journal;
    journal.Process = {root[QStringLiteral("process")].toInteger(),
                       root[QStringLiteral("process_start")].toInteger()};
    journal.Record.Started =
        QDateTime::fromString(root[QStringLiteral("started")].toString(), Qt::ISODateWithMs);
    journal.Record.Package = root[QStringLiteral("package")].toString();
    for (const QJsonValue &device : root[QStringLiteral("devices")].toArray())
        journal.Record.Devices.push_back(ReadDevice(device.toObject()));
    const QJsonValue writing = root[QStringLiteral("writing")];
    if (writing.isDouble() && writing.toInteger() >= 0 &&
        writing.toInteger() < qint64(journal.Record.Devices.size()))
        journal.Writing = size_t(writing.toInteger());
    return journal;
}

TRunRecord InterruptedRecord(const TJournal &journal) {
    TRunRecord record = journal.Record;
    record.Interrupted = true;
    record.OutcomeShown = false;
    record.Success = false;
    record.ListRead = false;
    for (size_t i = 0; i < record.Devices.size(); ++i) {
        TDeviceRecord &device = record.Devices[i];
        device.Found = false;
        device.After.clear();
        device.Result =
            journal.Writing == i ? TDeviceResult::Interrupted : DecideResult(device, false);
    }
    record.Log = {QCoreApplication::translate(
        "RunJournal", "The program ended during this run, before its outcome; its "
                      "log was not kept.")};
    return record;
}

std::vector<TInterruptedRun> RecoverInterruptedRuns(const QString &folder,
                                                    const QString &reportFolder) {
    std::vector<TInterruptedRun> runs;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList({QStringLiteral("journal-*.json")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        // A journal is never a pipe: one planted there (or behind a link) is passed over unread.
        QFile file;
        if (!RegularFile::Open(file, path))
            continue;
        const std::optional<TJournal> journal = ReadJournal(file.read(1 << 24));
        file.close();
        if (!journal || IsRunning(journal->Process))
            continue;
        TInterruptedRun run;
        run.Record = InterruptedRecord(*journal);
        run.Record.Ended = QFileInfo(path).lastModified();
        TReportFiles files;
        run.Error = PrepareReportFiles(reportFolder, run.Record.Started, files);
        if (run.Error.isEmpty())
            run.Error = WriteRunReport(run.Record, files);
        if (run.Error.isEmpty())
            run.Report = files;
        QFile::remove(path);
        runs.push_back(std::move(run));
    }
    return runs;
}

QString InterruptedRunsMessage(const std::vector<TInterruptedRun> &runs, size_t told) {
    // What the journals and the system name is escaped: the message's own line feeds are its
    // only ones, and the command line prints each as a line of its own.
    using SafeText::Escaped;
    QStringList paragraphs;
    for (const TInterruptedRun &run : runs) {
        if (size_t(paragraphs.size()) == told)
            break;
        QStringList lines;
        lines << QCoreApplication::translate(
                     "RunJournal", "A run started %1 in %2 was cut off: the program ended before "
                                   "the run did.")
                     .arg(QLocale::system().toString(run.Record.Started, QLocale::ShortFormat),
                          Escaped(run.Record.Package));
        bool writing = false;
        for (const TDeviceRecord &device : run.Record.Devices)
            if (device.Result == TDeviceResult::Interrupted) {
                writing = true;
                lines << QCoreApplication::translate(
                             "RunJournal",
                             "%1, serial %2 was being written: it may need programming "
                             "again.")
                             .arg(Escaped(device.Name), Escaped(device.Serial));
            }
        if (!writing)
            lines << QCoreApplication::translate("RunJournal",
                                                 "No device was being written at that moment.");
        lines << (run.Report.Text.isEmpty()
                      ? QCoreApplication::translate("RunJournal",
                                                    "Its report could not be saved: %1")
                            .arg(Escaped(run.Error))
                      : QCoreApplication::translate("RunJournal", "Its report: %1")
                            .arg(Escaped(run.Report.Text)));
        paragraphs << lines.join(QLatin1Char('\n'));
    }
    if (runs.size() <= told)
        return paragraphs.join(QStringLiteral("\n\n"));
    // The rest in one paragraph, so that the message fits on a screen however many there were.
    int writing = 0;
    QStringList folders;
    for (size_t index = told; index < runs.size(); ++index) {
        for (const TDeviceRecord &device : runs[index].Record.Devices)
            writing += device.Result == TDeviceResult::Interrupted ? 1 : 0;
        const QString folder = runs[index].Report.Text.isEmpty()
                                   ? QString()
                                   : QFileInfo(runs[index].Report.Text).path();
        if (!folder.isEmpty() && !folders.contains(folder))
            folders << folder;
    }
    paragraphs << QCoreApplication::translate(
                      "RunJournal", "Further runs that were cut off: %1. Devices that were being "
                                    "written in them: %2. Their reports are in %3.")
                      .arg(runs.size() - told)
                      .arg(writing)
                      .arg(folders.isEmpty() ? QStringLiteral("-")
                                             : Escaped(folders.join(QStringLiteral(", "))));
    return paragraphs.join(QStringLiteral("\n\n"));
}
