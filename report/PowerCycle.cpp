/*
 * Writes the marks that a run leaves when PCIe cards wait for a power cycle, and checks them at a
 * later start. A run adds the power_cycle part to its report and leaves a small JSON mark naming
 * the report, the machine and the boot id. CheckPowerCycles opens each mark without following
 * links, locks it and validates it, then handles it by boot. In the same boot it rewrites the mark
 * once with reminded set. In a new boot it reads the device list at most once, verifies the
 * waiting devices, writes their verdicts into the JSON report and the text report, then unlinks
 * the mark. Each mark gives one TPowerCycleCheck, which PowerCycleMessage and
 * PowerCyclesAllUpdated read.
 */
#include "PowerCycle.h"

#include <QCoreApplication>

#include "AtomicFile.h"
#include "ChannelReader.h"
#include "JsonVocabulary.h"
#include "PackageLayout.h"
#include "RegularFile.h"
#include "RunHistory.h"
#include "RunJournal.h"
#include "SafeText.h"
#include "Verification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The mark's own format name and version. CheckPowerCycles treats a mark with any other pair as
// not one of its own and moves it aside.
const QString MarkFormat = QStringLiteral("velmora-power-cycle");
constexpr int MarkVersion = 1;
// A mark is a few lines; anything larger is none.
constexpr qint64 MarkLimit = 64 * 1024;

// Fixes the time to its present offset from UTC before formatting, so the ISO text carries that
// numeric offset.
QString TimeText(const QDateTime &time) {
    return time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate);
}

// The C library's message for an errno value, decoded from the local 8-bit encoding.
QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The whole mark. machine_id keeps the marks of machines that share a state folder apart, and
// reminded records that the same-boot reminder was already given.
QJsonObject MarkJson(const QString &report, const QString &bootId, bool reminded) {
    return QJsonObject{{QStringLiteral("format"), MarkFormat},
                       {QStringLiteral("version"), MarkVersion},
                       {QStringLiteral("machine_id"), ThisMachine()},
                       {QStringLiteral("boot_id"), bootId},
                       {QStringLiteral("report"), report},
                       {QStringLiteral("reminded"), reminded}};
}

// Owns one descriptor and closes it when it leaves scope. A negative value from a failed open is
// held but never closed. Copying is deleted so two owners never close the same descriptor.
class TFd {
public:
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Fd;
};

// The mark names in folder, with the same prefix and suffix that MarkPowerCyclePending writes.
std::vector<QByteArray> MarkNames(const QByteArray &folder) {
    return RegularFile::NamesIn(folder, "power-cycle-", ".pending");
}

// The report's document, read as the history reads it; why in why, and in read whether its bytes
// were read (a document that is no report) or not (a link, a FIFO, another user's...).
QJsonObject ReadReport(const QString &folder, const QString &name, QString &why, bool &read) {
    // Starts false so every early return says no bytes were read, and the caller then counts the
    // report as still there.
    read = false;
    // ReadReportBytes reads the name relative to this directory descriptor.
    const TFd dir(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Fd < 0) {
        why = Reason(errno);
        return {};
    }
    // A non-empty why means there are no usable bytes.
    const QByteArray bytes = ReadReportBytes(dir.Fd, QFile::encodeName(name), why);
    if (!why.isEmpty())
        return {};
    // From here on the bytes were read, so a failed check below means a document that is no
    // report, not a file that could not be reached.
    read = true;
    // Bytes that do not parse give an empty object, which then fails the name check.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // The root is returned even when why is set. The caller reads its devices, but stops on why.
    if (root.value(QStringLiteral("format"))[QStringLiteral("name")].toString() !=
            QLatin1String(JsonFormat::RunReport) ||
        !root.value(QStringLiteral("devices")).isArray())
        why = QCoreApplication::translate("PowerCycle", "it is not a run report of this program");
    return root;
}

// Awaits its verdict still: a copy of a mark never checks a card twice.
bool Awaits(const QJsonObject &device) {
    // True only while the run's flag is set and no verdict has been written. Once CompletedReport
    // fills after_power_cycle, a second pass over the same report finds nothing waiting.
    return device.value(QStringLiteral("awaits_power_cycle")).toBool() &&
           device.value(QStringLiteral("after_power_cycle")).isNull();
}

// The devices of the report that await the power cycle, as the run left them.
std::vector<TDeviceRecord> AwaitingDevices(const QJsonObject &report) {
    // Rebuilds the waiting devices in report order. CompletedReport pairs the verdicts back by
    // that same order and the same Awaits filter.
    std::vector<TDeviceRecord> devices;
    for (const QJsonValue &value : report.value(QStringLiteral("devices")).toArray()) {
        const QJsonObject object = value.toObject();
        if (!Awaits(object))
            continue;
        TDeviceRecord device;
        device.Name = object.value(QStringLiteral("name")).toString();
        device.Serial = object.value(QStringLiteral("serial")).toString();
        device.Card = object.value(QStringLiteral("card")).toInt();
        device.Channel = object.value(QStringLiteral("channel")).toInt();
        // The firmware the device had before the run, taken from the firmware object's text.
        device.Before = object.value(QStringLiteral("firmware"))[QStringLiteral("text")].toString();
        const QJsonValue offered = object.value(QStringLiteral("offered"));
        device.Offered.Text = offered[QStringLiteral("text")].toString().toStdString();
        // The numbers are taken only when there are exactly three of them. Otherwise
        // Offered.Number stays empty and VerdictOf compares texts.
        const QJsonArray numbers = offered[QStringLiteral("numbers")].toArray();
        if (numbers.size() == 3)
            device.Offered.Number = TVersionNumber{numbers[0].toInteger(), numbers[1].toInteger(),
                                                   numbers[2].toInteger()};
        // Each record is set up as one programmed from the PCIe set, the only kind
        // AwaitsPowerCycle admits.
        device.SetFolder =
            QString::fromLatin1(PackageLayout::Pcie.data(), qsizetype(PackageLayout::Pcie.size()));
        device.Programmed = true;
        devices.push_back(device);
    }
    return devices;
}

// Name, serial and offered text. After stays empty and Verdict keeps its default NotFound until
// verification fills them.
TPowerCycleDevice Named(const TDeviceRecord &device) {
    return {device.Name, device.Serial, QString::fromStdString(device.Offered.Text), {}, {}};
}

// A device not found comes first. With offered numbers, After is parsed as a decimal version and
// must equal them; an After that does not parse gives StillOld. Without numbers, After must match
// the offered text exactly.
TPowerCycleVerdict VerdictOf(const TDeviceRecord &device) {
    if (!device.Found)
        return TPowerCycleVerdict::NotFound;
    const std::optional<TVersionNumber> after = ParseDecimalVersion(device.After.toStdString());
    const bool offered = device.Offered.Number
                             ? after && *after == *device.Offered.Number
                             : device.After == QString::fromStdString(device.Offered.Text);
    return offered ? TPowerCycleVerdict::Updated : TPowerCycleVerdict::StillOld;
}

// The report with each awaiting device's verdict and the time of the check; every other field as
// it was.
QByteArray CompletedReport(QJsonObject report, const std::vector<TPowerCycleDevice> &verdicts,
                           const QString &bootId, const QDateTime &now) {
    // Keeps the higher of the report's version and the current one. A version 2 report is written
    // as 3, and a version 4 report stays 4.
    const int version = report.value(QStringLiteral("format"))[QStringLiteral("version")].toInt();
    report.insert(
        QStringLiteral("format"),
        FormatJson(JsonFormat::RunReport, std::max(version, JsonFormat::RunReportVersion)));
    // The power_cycle object keeps its other fields, such as boot_id. Only the two checked fields
    // are filled.
    QJsonObject cycle = report.value(QStringLiteral("power_cycle")).toObject();
    cycle.insert(QStringLiteral("checked"), TimeText(now));
    cycle.insert(QStringLiteral("checked_boot_id"), bootId);
    report.insert(QStringLiteral("power_cycle"), cycle);
    QJsonArray devices = report.value(QStringLiteral("devices")).toArray();
    // next walks the verdicts in step with the waiting devices. The loop ends when the verdicts
    // run out, so any further waiting devices stay as they were.
    size_t next = 0;
    for (qsizetype i = 0; i < devices.size() && next < verdicts.size(); ++i) {
        QJsonObject device = devices[i].toObject();
        if (!Awaits(device))
            continue;
        const TPowerCycleDevice &verdict = verdicts[next++];
        // The firmware is null for NotFound, and otherwise the device's version object.
        device.insert(QStringLiteral("after_power_cycle"),
                      QJsonObject{{QStringLiteral("result"), PowerCycleVerdictKey(verdict.Verdict)},
                                  {QStringLiteral("firmware"),
                                   verdict.Verdict == TPowerCycleVerdict::NotFound
                                       ? QJsonValue(QJsonValue::Null)
                                       : QJsonValue(DeviceVersionJson(verdict.After))},
                                  {QStringLiteral("result_text"), PowerCycleVerdictWords(verdict)},
                                  {QStringLiteral("checked"), TimeText(now)}});
        // A QJsonArray holds values, so the edited object must be written back here, and the array
        // reinserted below.
        devices[i] = device;
    }
    report.insert(QStringLiteral("devices"), devices);
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

// One line per device, "name, serial S: words", joined by newlines. The callers escape the whole
// text or each line of it.
QString VerdictLines(const std::vector<TPowerCycleDevice> &devices) {
    QStringList lines;
    for (const TPowerCycleDevice &device : devices)
        lines << QCoreApplication::translate("PowerCycle", "%1, serial %2: %3")
                     .arg(device.Name, device.Serial, PowerCycleVerdictWords(device));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// True only for a device that was not skipped, was programmed from the PCIe set, and has status 0,
// no error, no time-out and no NoReturn.
bool AwaitsPowerCycle(const TDeviceRecord &device) {
    return !device.Skip && device.Programmed && device.Status == 0 && device.Error.isEmpty() &&
           !device.TimedOut && !device.NoReturn &&
           device.SetFolder ==
               QLatin1String(PackageLayout::Pcie.data(), qsizetype(PackageLayout::Pcie.size()));
}

bool AwaitsPowerCycle(const TRunRecord &record) {
    // A run cut off after it programmed a card leaves that card waiting as well: resuming the run
    // takes up only the devices it had not done.
    return std::any_of(record.Devices.begin(), record.Devices.end(),
                       [](const TDeviceRecord &device) { return AwaitsPowerCycle(device); });
}

// Null when no device waits. Otherwise an empty boot id or boot id error is written as null. Both
// checked fields stay null until CompletedReport fills them.
QJsonValue PowerCycleJson(const TRunRecord &record) {
    if (!AwaitsPowerCycle(record))
        return QJsonValue::Null;
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    };
    return QJsonObject{{QStringLiteral("boot_id"), textOrNull(record.BootId)},
                       {QStringLiteral("boot_id_error"), textOrNull(record.BootIdError)},
                       {QStringLiteral("checked"), QJsonValue::Null},
                       {QStringLiteral("checked_boot_id"), QJsonValue::Null}};
}

// A report "X.json" gives the mark "power-cycle-X.pending", which stores "X.json" as its report
// and reminded as false.
QString MarkPowerCyclePending(const QString &stateFolder, const TReportFiles &report,
                              const QString &bootId) {
    const QFileInfo json(report.Json);
    const QString mark =
        QDir(stateFolder)
            .filePath(QStringLiteral("power-cycle-%1.pending").arg(json.completeBaseName()));
    return WriteFileAtomically(mark,
                               QJsonDocument(MarkJson(json.fileName(), bootId, false)).toJson());
}

// For StillOld, %1 is the version the device runs now and %2 the offered text. A value outside the
// enum gives empty text.
QString PowerCycleVerdictWords(const TPowerCycleDevice &device) {
    switch (device.Verdict) {
    case TPowerCycleVerdict::Updated:
        return QCoreApplication::translate("PowerCycle", "updated after the power cycle");
    case TPowerCycleVerdict::StillOld:
        return QCoreApplication::translate("PowerCycle",
                                           "still at %1 after the power cycle (%2 offered)")
            .arg(device.After, device.Offered);
    case TPowerCycleVerdict::NotFound:
        return QCoreApplication::translate("PowerCycle", "not found after the power cycle");
    }
    return {};
}

// The keys written into the report's after_power_cycle result.
QString PowerCycleVerdictKey(TPowerCycleVerdict verdict) {
    switch (verdict) {
    case TPowerCycleVerdict::Updated:
        return QStringLiteral("updated");
    case TPowerCycleVerdict::StillOld:
        return QStringLiteral("still_old");
    case TPowerCycleVerdict::NotFound:
        return QStringLiteral("not_found");
    }
    return {};
}

std::vector<TPowerCycleCheck>
CheckPowerCycles(const QString &stateFolder, const QString &reportFolder, const TBootId &boot,
                 const std::function<std::optional<std::vector<TListedDevice>>()> &readList,
                 const QDateTime &now) {
    std::vector<TPowerCycleCheck> checks;
    const QByteArray dir = QFile::encodeName(stateFolder);
    const std::vector<QByteArray> names = MarkNames(dir);
    // With no marks, neither the boot id nor the device list is read.
    if (names.empty())
        return checks;
    // The boot id and machine id are read once for all marks.
    const TBootIdReading thisBoot = boot.Read();
    const QString machine = ThisMachine();
    // The device list is read lazily, at most once, and only for a mark of an earlier boot.
    bool listAsked = false;
    std::optional<std::vector<TListedDevice>> list;
    for (const QByteArray &name : names) {
        const QByteArray path = dir + '/' + name;
        TPowerCycleCheck check;
        check.Mark = QFile::decodeName(path);
        // Records the check as Unreadable. When moveAside is set, it moves the mark aside and
        // appends the reason if MovedTo comes back empty. It moves check away, so each path calls
        // it once and then continues.
        const auto unreadable = [&](const QString &why, bool moveAside) {
            check.State = TPowerCycleCheck::TState::Unreadable;
            check.Error = why;
            if (moveAside) {
                QString error;
                check.MovedTo = MoveAsideUnreadable(path, error);
                if (check.MovedTo.isEmpty())
                    check.Error += QStringLiteral("; ") + error;
            }
            checks.push_back(std::move(check));
        };
        // A planted pipe never waits for a writer, a link is not followed.
        const TFd mark(
            ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        // ENOENT is skipped silently. ELOOP, which O_NOFOLLOW gives for a link, is worded as one.
        if (mark.Fd < 0) {
            if (errno == ENOENT)
                continue; // checked by another start meanwhile
            unreadable(errno == ELOOP
                           ? QCoreApplication::translate("PowerCycle", "it is a symbolic link")
                           : Reason(errno),
                       true);
            continue;
        }
        struct stat status {};
        // fstat on the open descriptor checks the file actually opened, not whatever the name
        // points to later.
        if (::fstat(mark.Fd, &status) != 0 || !S_ISREG(status.st_mode)) {
            unreadable(QCoreApplication::translate("PowerCycle", "it is not a regular file"), true);
            continue;
        }
        // Compared with the effective uid of this process.
        if (status.st_uid != ::geteuid()) {
            // Not ours to move: it is told, and left.
            unreadable(QCoreApplication::translate("PowerCycle", "it belongs to another user (uid "
                                                                 "%1)")
                           .arg(status.st_uid),
                       false);
            continue;
        }
        // Another start checks it now; a mark already done with is gone.
        if (::flock(mark.Fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(mark.Fd, &status) != 0 ||
            status.st_nlink == 0)
            continue;
        // QFile borrows the descriptor and does not close it by default, so TFd keeps owning it
        // and the lock. A file over MarkLimit, or one that fails to open, leaves bytes empty,
        // which fails the format check and moves the mark aside.
        QFile file;
        QByteArray bytes;
        if (status.st_size <= MarkLimit && file.open(mark.Fd, QIODevice::ReadOnly))
            bytes = file.read(MarkLimit + 1);
        const QJsonObject root = QJsonDocument::fromJson(bytes).object();
        const QString report = root.value(QStringLiteral("report")).toString();
        const QString markBoot = root.value(QStringLiteral("boot_id")).toString();
        // The report must be a plain ".json" name with no slash and no leading dot, so it names a
        // file directly in the report folder. For example, "sub/x.json" and ".x.json" are both
        // refused.
        if (root.value(QStringLiteral("format")).toString() != MarkFormat ||
            root.value(QStringLiteral("version")).toInt() != MarkVersion || markBoot.isEmpty() ||
            !report.endsWith(QStringLiteral(".json")) || report.contains(QLatin1Char('/')) ||
            report.startsWith(QLatin1Char('.'))) {
            unreadable(QCoreApplication::translate("PowerCycle",
                                                   "it is not a power-cycle mark of this program"),
                       true);
            continue;
        }
        // Another machine sharing the folder checks its own.
        if (root.value(QStringLiteral("machine_id")).toString() != machine)
            continue;
        // Started comes from the report's base name as yyyy-MM-dd_HH-mm-ss, and is invalid when
        // the name has another form. The report's own "started" replaces it further down when
        // valid.
        check.Report = QDir(reportFolder).filePath(report);
        check.Started = QDateTime::fromString(QFileInfo(report).completeBaseName(),
                                              QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
        // With no boot id the mark is kept and the report is not read.
        if (!thisBoot.Error.isEmpty()) {
            check.State = TPowerCycleCheck::TState::BootUnknown;
            check.Error = thisBoot.Error;
            checks.push_back(std::move(check));
            continue;
        }
        // The same boot with the reminder already given says nothing and keeps the mark.
        const bool sameBoot = markBoot == thisBoot.Id;
        if (sameBoot && root.value(QStringLiteral("reminded")).toBool())
            continue;
        QString why;
        bool read = false;
        QJsonObject document = ReadReport(reportFolder, report, why, read);
        const QDateTime started = QDateTime::fromString(
            document.value(QStringLiteral("started")).toString(), Qt::ISODate);
        if (started.isValid())
            check.Started = started;
        // A document that failed to read is empty, so it gives no devices.
        std::vector<TDeviceRecord> devices = AwaitingDevices(document);
        if (why.isEmpty() && devices.empty())
            why = QCoreApplication::translate("PowerCycle",
                                              "it names no device that awaits a power cycle");
        // A report that is gone, or that names no card to check, leaves nothing to do: the mark
        // goes, after this one word. One that cannot be read now keeps it.
        struct stat reportStatus {};
        // lstat rather than stat, so a link at the report's path counts as present. That gives
        // ReportUnreadable and keeps the mark.
        const bool gone =
            read || ::lstat(QFile::encodeName(check.Report).constData(), &reportStatus) != 0;
        if (!why.isEmpty()) {
            check.State = gone ? TPowerCycleCheck::TState::ReportGone
                               : TPowerCycleCheck::TState::ReportUnreadable;
            check.Error = why;
            if (gone)
                ::unlink(path.constData());
            checks.push_back(std::move(check));
            continue;
        }
        for (const TDeviceRecord &device : devices)
            check.Devices.push_back(Named(device));
        // Only the names are reported. The device list is not read in the same boot.
        if (sameBoot) {
            check.State = TPowerCycleCheck::TState::StillNeeded;
            // Said once: a mark that cannot be rewritten says it again next time.
            WriteFileAtomically(check.Mark,
                                QJsonDocument(MarkJson(report, markBoot, true)).toJson());
            checks.push_back(std::move(check));
            continue;
        }
        if (!listAsked) {
            listAsked = true;
            list = readList();
        }
        // The mark is kept, and the next start reads the list again.
        if (!list) {
            check.State = TPowerCycleCheck::TState::ListUnread;
            checks.push_back(std::move(check));
            continue;
        }
        TRunRecord found;
        found.Devices = devices;
        // VerifyRun sets Found and After on found.Devices. The loop indexes both vectors together,
        // so it relies on found.Devices keeping the count and order of devices.
        VerifyRun(found, *list, true);
        for (size_t i = 0; i < devices.size(); ++i) {
            check.Devices[i].After = found.Devices[i].Found ? found.Devices[i].After : QString();
            check.Devices[i].Verdict = VerdictOf(found.Devices[i]);
        }
        // Closed is set before the write. When the write fails, Error holds the reason, the mark
        // stays, and the next start tries again.
        check.State = TPowerCycleCheck::TState::Closed;
        check.Error = WriteFileAtomically(
            check.Report, CompletedReport(document, check.Devices, thisBoot.Id, now));
        if (!check.Error.isEmpty()) {
            checks.push_back(std::move(check));
            continue;
        }
        // The text report, where it is there, gets the verdicts at its end.
        const QString text = QFileInfo(report).completeBaseName() + QStringLiteral(".txt");
        const TFd folder(::open(QFile::encodeName(reportFolder).constData(),
                                O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        QString textWhy;
        // A missing folder or an unreadable text report leaves it untouched, and a failed rewrite
        // is not reported. The mark goes either way, because the JSON report is already complete.
        QByteArray lines = folder.Fd < 0
                               ? QByteArray()
                               : ReadReportBytes(folder.Fd, QFile::encodeName(text), textWhy);
        if (folder.Fd >= 0 && textWhy.isEmpty()) {
            lines += '\n' + QCoreApplication::translate("PowerCycle",
                                                        "After the power cycle (checked %1):")
                                .arg(TimeText(now))
                                .toUtf8();
            for (const QString &line : VerdictLines(check.Devices).split(QLatin1Char('\n')))
                lines += "\n  " + SafeText::Escaped(line).toUtf8();
            lines += '\n';
            WriteFileAtomically(QDir(reportFolder).filePath(text), lines);
        }
        ::unlink(path.constData());
        checks.push_back(std::move(check));
    }
    return checks;
}

QString PowerCycleMessage(const std::vector<TPowerCycleCheck> &checks) {
    using SafeText::Escaped;
    using TState = TPowerCycleCheck::TState;
    QStringList paragraphs;
    for (const TPowerCycleCheck &check : checks) {
        // The start time is shown in the system locale's short format.
        const QString when = QLocale::system().toString(check.Started, QLocale::ShortFormat);
        QStringList lines;
        switch (check.State) {
        case TState::Closed:
            lines << QCoreApplication::translate(
                         "PowerCycle", "The computer was shut down since the run started %1: its "
                                       "PCIe cards were read again.")
                         .arg(when);
            // The verdict lines are escaped as a whole before they join the paragraph.
            lines << Escaped(VerdictLines(check.Devices));
            lines << (check.Error.isEmpty()
                          ? QCoreApplication::translate("PowerCycle", "Its report is completed: %1")
                                .arg(Escaped(check.Report))
                          : QCoreApplication::translate(
                                "PowerCycle", "Its report %1 could not be completed: %2. The next "
                                              "start tries again.")
                                .arg(Escaped(check.Report), Escaped(check.Error)));
            break;
        case TState::StillNeeded:
            lines << QCoreApplication::translate(
                         "PowerCycle",
                         "A complete shutdown of the computer is still needed: the run started "
                         "%1 programmed PCIe cards that start their new firmware only after it.")
                         .arg(when);
            // One escaped line per waiting device, with its offered version.
            for (const TPowerCycleDevice &device : check.Devices)
                lines << Escaped(QCoreApplication::translate("PowerCycle", "%1, serial %2 (%3)")
                                     .arg(device.Name, device.Serial, device.Offered));
            break;
        case TState::BootUnknown:
            lines << QCoreApplication::translate(
                         "PowerCycle",
                         "The run started %1 left PCIe cards waiting for a power cycle, but the "
                         "system's boot id cannot be read (%2): whether the computer was shut "
                         "down since cannot be told. They are checked at a later start.")
                         .arg(when, Escaped(check.Error));
            break;
        case TState::ListUnread:
            lines << QCoreApplication::translate(
                         "PowerCycle",
                         "The run started %1 left PCIe cards waiting for a power cycle, but the "
                         "device list cannot be read now. They are checked at the next start.")
                         .arg(when);
            break;
        case TState::ReportGone:
            // No start time is shown here, since the report it would come from could not be used.
            lines << QCoreApplication::translate(
                         "PowerCycle", "A run left PCIe cards waiting for a power cycle, but its "
                                       "report %1 cannot be read (%2): they are not checked.")
                         .arg(Escaped(check.Report), Escaped(check.Error));
            break;
        case TState::ReportUnreadable:
            lines << QCoreApplication::translate(
                         "PowerCycle",
                         "The run started %1 left PCIe cards waiting for a power cycle, but its "
                         "report %2 cannot be read (%3). They are checked at the next start.")
                         .arg(when, Escaped(check.Report), Escaped(check.Error));
            break;
        case TState::Unreadable:
            // The wording depends on whether the mark was moved aside.
            lines << (check.MovedTo.isEmpty()
                          ? QCoreApplication::translate(
                                "PowerCycle", "The power-cycle mark %1 cannot be read (%2).")
                                .arg(Escaped(check.Mark), Escaped(check.Error))
                          : QCoreApplication::translate("PowerCycle",
                                                        "The power-cycle mark %1 cannot be read "
                                                        "(%2): it was moved aside to %3.")
                                .arg(Escaped(check.Mark), Escaped(check.Error),
                                     Escaped(check.MovedTo)));
            break;
        }
        paragraphs << lines.join(QLatin1Char('\n'));
    }
    // Paragraphs are separated by a blank line, and no checks give empty text.
    return paragraphs.join(QStringLiteral("\n\n"));
}

// Any std::exception from reloading or reading the channels gives nullopt, which CheckPowerCycles
// reports as ListUnread.
std::optional<std::vector<TListedDevice>> ReadAttachedDevices(TCanLibrary &can) {
    std::vector<TListedDevice> list;
    try {
        ReadDeviceChannels(can, ReloadAndCountChannels(can), [&list](const TDeviceReading &device) {
            list.push_back({device.Caption, device.SerialText(), device.Card, device.Channel,
                            device.FirmwareVersion});
        });
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return list;
}

bool PowerCyclesAllUpdated(const std::vector<TPowerCycleCheck> &checks) {
    return std::all_of(checks.begin(), checks.end(), [](const TPowerCycleCheck &check) {
        // A reminder in the same boot counts as nothing having gone wrong.
        if (check.State == TPowerCycleCheck::TState::StillNeeded)
            return true;
        // Any other state, a failed write or a device that is not Updated makes the whole result
        // false. An empty vector of checks gives true.
        return check.State == TPowerCycleCheck::TState::Closed && check.Error.isEmpty() &&
               std::all_of(check.Devices.begin(), check.Devices.end(),
                           [](const TPowerCycleDevice &device) {
                               return device.Verdict == TPowerCycleVerdict::Updated;
                           });
    });
}
