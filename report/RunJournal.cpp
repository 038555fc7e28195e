#include "RunJournal.h"

#include "JsonVocabulary.h"
#include "RunFacts.h"

#include <QCoreApplication>

#include "AtomicFile.h"
#include "PowerCycle.h"
#include "RegularFile.h"
#include "SafeText.h"
#include "TBootId.h"
#include "Verification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Format = QStringLiteral("velmora-run-journal");
// 2: the machine and its boot; a journal of version 1 is still read, as one of this machine.
// 3: the planned devices the run has not taken yet, and the run it resumes.
constexpr int Version = 3;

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

QString ThisMachine() {
    const QByteArray id = QSysInfo::machineUniqueId();
    return id.isEmpty() ? QSysInfo::machineHostName() : QString::fromLatin1(id);
}

TJournalProcess ThisProcess(const TBootId &boot) {
    const qint64 pid = ::getpid();
    return {pid, StartTicks(pid), ThisMachine(), boot.Read().Id};
}

TJournalProcess ThisProcess() {
    return ThisProcess(TSystemBootId());
}

bool IsRunning(const TJournalProcess &process) {
    return process.Id > 0 && StartTicks(process.Id) == process.StartTicks;
}

QString JournalFolder() {
    return QFileInfo(ReportFolder()).path();
}

QString JournalPath(const QString &folder, const TJournalProcess &process) {
    return QDir(folder).filePath(
        QStringLiteral("journal-%1-%2.json")
            .arg(process.Id)
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

QString JournalLockPath(const QString &journal) {
    return journal + QStringLiteral(".lock");
}

TJournalLock::~TJournalLock() {
    if (Fd >= 0)
        ::close(Fd);
}

QString TJournalLock::Take(const QString &journal) {
    Release();
    Path = JournalLockPath(journal);
    Fd = ::open(QFile::encodeName(Path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                0666);
    if (Fd >= 0 && ::flock(Fd, LOCK_EX | LOCK_NB) == 0)
        return {};
    const int error = errno;
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    return QStringLiteral("%1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(error)));
}

void TJournalLock::Release() {
    if (Fd < 0)
        return;
    // Removed while still held: a later start never takes a run that is going on for one gone.
    ::unlink(QFile::encodeName(Path).constData());
    ::close(Fd);
    Fd = -1;
}

namespace {

bool IsHeld(const QByteArray &journal) {
    const int fd = ::open((journal + ".lock").constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

bool IsJournalHeld(const QString &journal) {
    return IsHeld(QFile::encodeName(journal));
}

namespace {

QJsonValue ResumesJson(const TRunRecord &record) {
    if (!record.Resumes)
        return QJsonValue::Null;
    return QJsonObject{
        {QStringLiteral("started"), record.Resumes->Started.toString(Qt::ISODateWithMs)},
        {QStringLiteral("file"), record.Resumes->File}};
}

QJsonObject JournalRoot(const TRunRecord &record, const TJournalProcess &process,
                        std::optional<size_t> writing, const QJsonArray &devices) {
    return QJsonObject{
        {QStringLiteral("resumes"), ResumesJson(record)},
        {QStringLiteral("format"), Format},
        {QStringLiteral("version"), Version},
        {QStringLiteral("process"), process.Id},
        {QStringLiteral("process_start"), process.StartTicks},
        {QStringLiteral("machine_id"), process.Machine},
        {QStringLiteral("machine_boot_id"), process.Boot},
        {QStringLiteral("started"), record.Started.toString(Qt::ISODateWithMs)},
        {QStringLiteral("package"), record.Package},
        {QStringLiteral("seal"), SealJson(record.Seal)},
        {QStringLiteral("writing"), writing ? QJsonValue(qint64(*writing)) : QJsonValue::Null},
        {QStringLiteral("devices"), devices},
    };
}

QByteArray DevicePart(const TDeviceRecord &device) {
    return QJsonDocument(DeviceJson(device)).toJson(QJsonDocument::Compact);
}

// The planned devices go last, as "planned": [...] before the document's closing brace, made
// from their parts as they are kept.
QByteArray WithPlanned(QByteArray document, const std::vector<QByteArray> &parts) {
    QByteArray planned = ",\"planned\":[";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            planned += ',';
        planned += parts[i];
    }
    planned += ']';
    document.insert(document.size() - 1, planned);
    return document;
}

} // namespace

QByteArray JournalJson(const TRunRecord &record, const TJournalProcess &process,
                       std::optional<size_t> writing, const std::vector<TDeviceRecord> &planned) {
    QJsonArray devices;
    for (const TDeviceRecord &device : record.Devices)
        devices.append(DeviceJson(device));
    std::vector<QByteArray> parts;
    for (const TDeviceRecord &device : planned)
        parts.push_back(DevicePart(device));
    return WithPlanned(QJsonDocument(JournalRoot(record, process, writing, devices))
                           .toJson(QJsonDocument::Compact),
                       parts);
}

QByteArray TJournalText::Make(const TRunRecord &record, const TJournalProcess &process,
                              std::optional<size_t> writing,
                              const std::vector<TDeviceRecord> &planned) {
    std::vector<QByteArray> plannedParts;
    for (const TDeviceRecord &device : planned) {
        const auto kept =
            std::find_if(PlannedParts.begin(), PlannedParts.end(),
                         [&device](const auto &part) { return part.first == device; });
        if (kept != PlannedParts.end()) {
            plannedParts.push_back(kept->second);
            continue;
        }
        PlannedParts.emplace_back(device, DevicePart(device));
        plannedParts.push_back(PlannedParts.back().second);
    }
    // Only the parts of this plan are kept.
    std::erase_if(PlannedParts, [&planned](const auto &part) {
        return std::find(planned.begin(), planned.end(), part.first) == planned.end();
    });
    const size_t count = record.Devices.size();
    Records.resize(std::min(Records.size(), count));
    Parts.resize(Records.size());
    QByteArray devices = "[";
    for (size_t i = 0; i < count; ++i) {
        const TDeviceRecord &device = record.Devices[i];
        if (i == Records.size()) {
            Records.push_back(device);
            Parts.push_back(DevicePart(device));
        } else if (!(Records[i] == device)) {
            Records[i] = device;
            Parts[i] = DevicePart(device);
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
        return JournalJson(record, process, writing, planned);
    text.replace(qsizetype(emptyDevices.size()) - 2, 2, devices);
    return WithPlanned(std::move(text), plannedParts);
}

std::optional<TJournal> ReadJournal(const QByteArray &json) {
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    if (root[QStringLiteral("format")].toString() != Format ||
        root[QStringLiteral("version")].toInt() < 1 ||
        root[QStringLiteral("version")].toInt() > Version ||
        !root[QStringLiteral("devices")].isArray())
        return std::nullopt;
    TJournal journal;
    journal.Process = {root[QStringLiteral("process")].toInteger(),
                       root[QStringLiteral("process_start")].toInteger(),
                       root[QStringLiteral("machine_id")].toString(),
                       root[QStringLiteral("machine_boot_id")].toString()};
    journal.Record.Started =
        QDateTime::fromString(root[QStringLiteral("started")].toString(), Qt::ISODateWithMs);
    journal.Record.Package = root[QStringLiteral("package")].toString();
    journal.Record.Seal = ReadSealJson(root[QStringLiteral("seal")]);
    for (const QJsonValue &device : root[QStringLiteral("devices")].toArray())
        journal.Record.Devices.push_back(ReadDevice(device.toObject()));
    const QJsonValue writing = root[QStringLiteral("writing")];
    if (writing.isDouble() && writing.toInteger() >= 0 &&
        writing.toInteger() < qint64(journal.Record.Devices.size()))
        journal.Writing = size_t(writing.toInteger());
    for (const QJsonValue &device : root[QStringLiteral("planned")].toArray())
        journal.Planned.push_back(ReadDevice(device.toObject()));
    const QJsonObject resumes = root[QStringLiteral("resumes")].toObject();
    if (!resumes.isEmpty())
        journal.Record.Resumes = TResumedRun{
            QDateTime::fromString(resumes[QStringLiteral("started")].toString(), Qt::ISODateWithMs),
            resumes[QStringLiteral("file")].toString()};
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
        // No list was read: the program ended before the run's closing check.
        if (device.Result == TDeviceResult::NotVerified)
            device.Result = TDeviceResult::CutOff;
    }
    for (TDeviceRecord device : journal.Planned) {
        device.Found = false;
        device.After.clear();
        device.Result = device.Skip ? TDeviceResult::Skipped : TDeviceResult::NotReached;
        record.Devices.push_back(std::move(device));
    }
    // In list order, as a run that ended lists them.
    std::stable_sort(record.Devices.begin(), record.Devices.end(),
                     [](const TDeviceRecord &a, const TDeviceRecord &b) { return a.Row < b.Row; });
    // A card programmed before the cut takes its new firmware at the next power cycle: after the
    // boot the journal was written in, which may be the power cut itself.
    if (AwaitsPowerCycle(record)) {
        record.NeedsPowerCycle = true;
        record.BootId = journal.Process.Boot;
        if (record.BootId.isEmpty())
            record.BootIdError = QCoreApplication::translate(
                "RunJournal", "the journal does not name the boot it was written in");
    }
    record.Log = {QCoreApplication::translate(
        "RunJournal", "The program ended during this run, before its outcome; its "
                      "log was not kept.")};
    return record;
}

namespace {

// The names of the journals in folder, as the system holds them: a name that is not text in
// this system's encoding is a journal too, and must be found to be moved aside.
std::vector<QByteArray> JournalNames(const QByteArray &folder) {
    return RegularFile::NamesIn(folder, "journal-", ".json");
}

// The most bytes of a journal that are read: a run of thousands of devices writes far less.
constexpr qint64 JournalLimit = qint64(16) << 20;

// The bytes of the journal at path, refusing what no journal of ours is: a symbolic link,
// anything but a regular file (a FIFO is opened without waiting for a writer), another user's
// file, a file larger than JournalLimit. Why, when it refuses, in why.
QByteArray ReadJournalBytes(const QByteArray &path, QString &why) {
    const int fd =
        ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = errno == ELOOP ? QCoreApplication::translate("RunJournal", "it is a symbolic link")
                             : QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    QFile file;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        why = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(status.st_mode))
        why = QCoreApplication::translate("RunJournal", "it is not a regular file");
    else if (status.st_uid != ::geteuid())
        why = QCoreApplication::translate("RunJournal", "it belongs to another user (uid %1)")
                  .arg(status.st_uid);
    else if (status.st_size > JournalLimit)
        why =
            QCoreApplication::translate("RunJournal", "it is larger than a journal can be (%1 MiB)")
                .arg(JournalLimit >> 20);
    else if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        why = file.errorString();
    if (!file.isOpen()) {
        ::close(fd);
        return {};
    }
    // The size may change while it is read: never more than the limit is taken.
    QByteArray bytes = file.read(JournalLimit + 1);
    if (bytes.size() > JournalLimit) {
        why =
            QCoreApplication::translate("RunJournal", "it is larger than a journal can be (%1 MiB)")
                .arg(JournalLimit >> 20);
        return {};
    }
    return bytes;
}

// Whether the journal's run may be going on still: on another machine (whose runs this one
// cannot see), or on this one in this boot with its lock held. A journal of version 1 has no
// lock and no machine: its process is looked for.
bool MayBeRunning(const TJournal &journal, const QByteArray &path) {
    const TJournalProcess self = ThisProcess();
    if (journal.Process.Machine.isEmpty())
        return IsRunning(journal.Process) || IsHeld(path);
    if (journal.Process.Machine != self.Machine)
        return true;
    return journal.Process.Boot == self.Boot && IsHeld(path);
}

} // namespace

std::vector<TInterruptedRun> RecoverInterruptedRuns(const QString &folder,
                                                    const QString &reportFolder) {
    std::vector<TInterruptedRun> runs;
    const QByteArray dir = QFile::encodeName(folder);
    for (const QByteArray &name : JournalNames(dir)) {
        const QByteArray path = dir + '/' + name;
        const QString shown = QFile::decodeName(path);
        const auto unreadable = [&](const QString &why) {
            TInterruptedRun run;
            run.Unreadable = shown;
            run.MovedTo = MoveAsideUnreadable(path, run.Error);
            if (run.MovedTo.isEmpty())
                run.Error = QStringLiteral("%1; %2").arg(why, run.Error);
            else
                run.Error = why;
            runs.push_back(std::move(run));
        };
        if (QFile::encodeName(shown) != path) {
            unreadable(QCoreApplication::translate("RunJournal", "its name is not readable text"));
            continue;
        }
        // A journal is never a pipe, a link, another user's or huge: one planted there is told
        // once and moved aside, unread.
        QString refused;
        const QByteArray bytes = ReadJournalBytes(path, refused);
        if (!refused.isEmpty()) {
            unreadable(refused);
            continue;
        }
        const std::optional<TJournal> journal = ReadJournal(bytes);
        if (!journal) {
            unreadable(QCoreApplication::translate("RunJournal", "it is not a run's journal"));
            continue;
        }
        if (MayBeRunning(*journal, path))
            continue;
        TInterruptedRun run;
        run.Record = InterruptedRecord(*journal);
        run.Record.Ended = QFileInfo(shown).lastModified();
        // Only journals of this machine are taken: its report names this host, as the run's would.
        SetRunFacts(run.Record);
        TReportFiles files;
        run.Error = PrepareReportFiles(reportFolder, run.Record.Started, files);
        if (run.Error.isEmpty())
            run.Error = WriteRunReport(run.Record, files);
        // Kept until its report is saved: the next start tells it again, and tries again.
        if (run.Error.isEmpty()) {
            run.Report = files;
            if (AwaitsPowerCycle(run.Record))
                run.PowerCycleError = run.Record.BootId.isEmpty()
                                          ? run.Record.BootIdError
                                          : MarkPowerCyclePending(folder, files, run.Record.BootId);
            ::unlink(path.constData());
            ::unlink((path + ".lock").constData());
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

namespace {

// The journals that could not be read, in one paragraph: each with why, and where it went; past
// the first told, counted.
QString UnreadableParagraph(const std::vector<const TInterruptedRun *> &journals, size_t told) {
    using SafeText::Escaped;
    QStringList lines;
    for (const TInterruptedRun *journal : journals) {
        if (size_t(lines.size()) == told)
            break;
        lines << (journal->MovedTo.isEmpty()
                      ? QCoreApplication::translate(
                            "RunJournal", "The journal %1 cannot be read (%2), nor be moved aside.")
                            .arg(Escaped(journal->Unreadable), Escaped(journal->Error))
                      : QCoreApplication::translate(
                            "RunJournal", "The journal %1 cannot be read (%2): it was moved aside "
                                          "to %3.")
                            .arg(Escaped(journal->Unreadable), Escaped(journal->Error),
                                 Escaped(journal->MovedTo)));
    }
    if (journals.size() > told)
        lines << QCoreApplication::translate("RunJournal",
                                             "Further journals that cannot be read: %1.")
                     .arg(journals.size() - told);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString InterruptedRunsMessage(const std::vector<TInterruptedRun> &all, size_t told) {
    // What the journals and the system name is escaped: the message's own line feeds are its
    // only ones, and the command line prints each as a line of its own.
    using SafeText::Escaped;
    std::vector<const TInterruptedRun *> runs;
    std::vector<const TInterruptedRun *> unreadable;
    for (const TInterruptedRun &run : all)
        (run.Unreadable.isEmpty() ? runs : unreadable).push_back(&run);
    QStringList paragraphs;
    for (const TInterruptedRun *run : runs) {
        if (size_t(paragraphs.size()) == told)
            break;
        QStringList lines;
        lines << QCoreApplication::translate(
                     "RunJournal", "A run started %1 in %2 was cut off: the program ended before "
                                   "the run did.")
                     .arg(QLocale::system().toString(run->Record.Started, QLocale::ShortFormat),
                          Escaped(run->Record.Package));
        bool writing = false;
        for (const TDeviceRecord &device : run->Record.Devices)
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
        for (const TDeviceRecord &device : run->Record.Devices)
            if (device.Result == TDeviceResult::NotReached)
                lines << QCoreApplication::translate(
                             "RunJournal", "%1, serial %2 was not reached: it was not programmed.")
                             .arg(Escaped(device.Name), Escaped(device.Serial));
        lines << (run->Report.Text.isEmpty()
                      ? QCoreApplication::translate(
                            "RunJournal", "Its report could not be saved: %1. Its journal is "
                                          "kept: the next start tries again.")
                            .arg(Escaped(run->Error))
                      : QCoreApplication::translate("RunJournal", "Its report: %1")
                            .arg(Escaped(run->Report.Text)));
        if (!run->PowerCycleError.isEmpty())
            lines << QCoreApplication::translate(
                         "RunJournal", "The check after the power cycle cannot be prepared (%1): "
                                       "a later start cannot tell whether the PCIe cards took "
                                       "their new firmware.")
                         .arg(Escaped(run->PowerCycleError));
        paragraphs << lines.join(QLatin1Char('\n'));
    }
    if (runs.size() > told) {
        // The rest in one paragraph, so that the message fits on a screen however many there
        // were.
        int writing = 0;
        QStringList folders;
        for (size_t index = told; index < runs.size(); ++index) {
            for (const TDeviceRecord &device : runs[index]->Record.Devices)
                writing += device.Result == TDeviceResult::Interrupted ? 1 : 0;
            const QString folder = runs[index]->Report.Text.isEmpty()
                                       ? QString()
                                       : QFileInfo(runs[index]->Report.Text).path();
            if (!folder.isEmpty() && !folders.contains(folder))
                folders << folder;
        }
        paragraphs << QCoreApplication::translate(
                          "RunJournal",
                          "Further runs that were cut off: %1. Devices that were being "
                          "written in them: %2. Their reports are in %3.")
                          .arg(runs.size() - told)
                          .arg(writing)
                          .arg(folders.isEmpty() ? QStringLiteral("-")
                                                 : Escaped(folders.join(QStringLiteral(", "))));
    }
    if (!unreadable.empty())
        paragraphs << UnreadableParagraph(unreadable, told);
    return paragraphs.join(QStringLiteral("\n\n"));
}
