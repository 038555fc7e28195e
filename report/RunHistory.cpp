/*
 * Reads a folder's saved run reports back into THistoryRun values for a history listing.
 * ReadRunHistory walks the folder's *.json entries. ReadReportBytes opens each one relative to the
 * open directory and refuses anything but a regular file of this user within the size limit, and
 * HistoryRunFromJson checks the format and copies a fixed set of device fields. A file that fails
 * either step becomes a run holding only its name, the time its name gives and why it failed. The
 * runs are sorted newest first, and RunsOfDevice and HistoryResultWords narrow and word them.
 */
#include "RunHistory.h"

#include "JsonVocabulary.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes a descriptor when it leaves scope.
class TDescriptor {
public:
    // A negative descriptor is accepted and never closed, so a failed openat can be wrapped as it
    // is; copying is deleted so that no descriptor is closed twice.
    explicit TDescriptor(int fd) : Fd(fd) {}
    ~TDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    int Fd;
};

class TDirectory {
public:
    // A null pointer from a failed opendir is held as it is and never closed.
    explicit TDirectory(DIR *dir) : Dir(dir) {}
    ~TDirectory() {
        if (Dir != nullptr)
            ::closedir(Dir);
    }
    TDirectory(const TDirectory &) = delete;
    TDirectory &operator=(const TDirectory &) = delete;
    DIR *Dir;
};

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString NotAReport() {
    return QCoreApplication::translate("RunHistory", "it is not a run report of this program");
}

// The start time a report's name gives: its local start time, "2026-12-15_10-30-05".
QDateTime TimeOfName(const QString &file) {
    // A name that does not begin with that pattern gives an invalid time, and such a run sorts
    // after every timed one.
    return QDateTime::fromString(file.left(19), QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

// A version, in a report's JSON form, is an object with a string under "text"; any other value
// fails the test.
bool IsVersion(const QJsonValue &value) {
    return value.isObject() && value.toObject().value(QStringLiteral("text")).isString();
}

} // namespace

QByteArray ReadReportBytes(int folder, const QByteArray &name, QString &why) {
    why.clear();
    // Non-blocking: a FIFO must not wait for a writer. No following: a link may point anywhere.
    const TDescriptor file(::openat(folder, name.constData(),
                                    O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (file.Fd < 0) {
        // errno is saved at once, because the translation call below may change it.
        const int error = errno;
        why = error == ELOOP ? QCoreApplication::translate("RunHistory", "it is a symbolic link")
                             : SystemReason(error);
        return {};
    }
    struct stat status {};
    if (::fstat(file.Fd, &status) != 0) {
        why = SystemReason(errno);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        why = QCoreApplication::translate("RunHistory", "it is not a regular file");
        return {};
    }
    // A report must belong to the effective user.
    if (status.st_uid != ::geteuid()) {
        why = QCoreApplication::translate("RunHistory", "it belongs to another user (uid %1)")
                  .arg(status.st_uid);
        return {};
    }
    // The message is made once, so the size check before reading and the check while reading word
    // it the same; HistoryReportLimit >> 20 gives 64.
    const QString tooLarge =
        QCoreApplication::translate("RunHistory", "it is larger than a report can be (%1 MiB)")
            .arg(HistoryReportLimit >> 20);
    if (status.st_size > HistoryReportLimit) {
        why = tooLarge;
        return {};
    }
    // The size may change while it is read: never more than the limit is taken.
    QByteArray bytes;
    // With a 64 KiB buffer, a file at the 64 MiB limit takes 1024 full reads and one read that
    // returns zero.
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.Fd, buffer, sizeof buffer);
        // A read interrupted by a signal is tried again rather than treated as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = SystemReason(errno);
            return {};
        }
        if (got == 0)
            break;
        // The total is checked before appending, so the bytes never pass the limit: a file that
        // grows past 64 MiB after fstat is refused, not truncated.
        if (bytes.size() + got > HistoryReportLimit) {
            why = tooLarge;
            return {};
        }
        bytes.append(buffer, got);
    }
    return bytes;
}

THistoryRun HistoryRunFromJson(const QString &file, const QByteArray &bytes) {
    THistoryRun run;
    run.File = file;
    run.Started = TimeOfName(file);
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        run.Unreadable = QCoreApplication::translate("RunHistory", "it is no JSON (%1 at byte %2)")
                             .arg(parse.errorString())
                             .arg(parse.offset);
        return run;
    }
    // A document that holds an array, or nothing, gives an empty object here, which then fails the
    // format check.
    const QJsonObject root = document.object();
    const QJsonObject format = root.value(QStringLiteral("format")).toObject();
    // Later versions of the report keep the fields read here.
    const bool known =
        format.value(QStringLiteral("name")).toString() == QLatin1String(JsonFormat::RunReport) &&
        format.value(QStringLiteral("version")).toInt() >= 2;
    const QDateTime started =
        QDateTime::fromString(root.value(QStringLiteral("started")).toString(), Qt::ISODate);
    if (!known || !started.isValid() || !root.value(QStringLiteral("outcome")).isString() ||
        !root.value(QStringLiteral("devices")).isArray()) {
        run.Unreadable = NotAReport();
        return run;
    }
    // Only these keys are copied, so each run holds what the history shows. A key the device lacks
    // stays absent, since inserting an undefined value removes the key.
    static const QStringList Kept = {QStringLiteral("name"),
                                     QStringLiteral("serial"),
                                     QStringLiteral("card"),
                                     QStringLiteral("channel"),
                                     QStringLiteral("driver"),
                                     QStringLiteral("firmware"),
                                     QStringLiteral("offered"),
                                     QStringLiteral("after"),
                                     QStringLiteral("result"),
                                     QStringLiteral("result_text"),
                                     QStringLiteral("after_power_cycle")};
    for (const QJsonValue &value : root.value(QStringLiteral("devices")).toArray()) {
        const QJsonObject device = value.toObject();
        // One malformed device refuses the whole report, and the devices read so far are dropped,
        // so a run is never listed with part of its devices.
        if (!device.value(QStringLiteral("name")).isString() ||
            !device.value(QStringLiteral("serial")).isString() ||
            !IsVersion(device.value(QStringLiteral("firmware"))) ||
            !device.value(QStringLiteral("result")).isString() ||
            !device.value(QStringLiteral("result_text")).isString()) {
            run.Unreadable = NotAReport();
            run.Devices.clear();
            return run;
        }
        QJsonObject kept;
        for (const QString &key : Kept)
            kept.insert(key, device.value(key));
        // A missing or malformed "after" becomes null, so readers meet only a version object or
        // null.
        if (!IsVersion(kept.value(QStringLiteral("after"))))
            kept.insert(QStringLiteral("after"), QJsonValue(QJsonValue::Null));
        // Before version 3, and until its check, there is no verdict after a power cycle.
        if (!kept.value(QStringLiteral("after_power_cycle"))[QStringLiteral("result_text")]
                 .isString())
            kept.insert(QStringLiteral("after_power_cycle"), QJsonValue(QJsonValue::Null));
        run.Devices.push_back(kept);
    }
    run.Started = started;
    run.Ended = root.value(QStringLiteral("ended")).toString();
    run.Package = root.value(QStringLiteral("package")).toString();
    run.Outcome = root.value(QStringLiteral("outcome")).toString();
    // Resumes is empty when the report names no resumed run or no file.
    run.Resumes =
        root.value(QStringLiteral("resumes")).toObject().value(QStringLiteral("file")).toString();
    return run;
}

std::vector<THistoryRun> ReadRunHistory(const QString &folder, QString &why) {
    why.clear();
    std::vector<THistoryRun> runs;
    const TDirectory directory(::opendir(QFile::encodeName(folder).constData()));
    if (directory.Dir == nullptr) {
        // A missing folder yields no runs and leaves why empty, so it is not reported as an error.
        if (errno != ENOENT)
            why = SystemReason(errno);
        return runs;
    }
    const int fd = ::dirfd(directory.Dir);
    while (const dirent *entry = ::readdir(directory.Dir)) {
        const QByteArray name(entry->d_name);
        // The suffix test also passes over "." and "..".
        if (!name.endsWith(".json"))
            continue;
        const QString file = QFile::decodeName(name);
        QString unreadable;
        const QByteArray bytes = ReadReportBytes(fd, name, unreadable);
        // The refused file still becomes a run, with only its name, the time its name gives and
        // the reason, so it never hides the others.
        if (!unreadable.isEmpty()) {
            THistoryRun run;
            run.File = file;
            run.Started = TimeOfName(file);
            run.Unreadable = unreadable;
            runs.push_back(std::move(run));
            continue;
        }
        runs.push_back(HistoryRunFromJson(file, bytes));
    }
    // Newest first; a run without a time last, and among equals the later name first.
    std::sort(runs.begin(), runs.end(), [](const THistoryRun &a, const THistoryRun &b) {
        // For example, a timed run sorts before an untimed one, and two runs with the same time
        // put "b.json" before "a.json".
        if (a.Started.isValid() != b.Started.isValid())
            return a.Started.isValid();
        if (a.Started != b.Started)
            return a.Started > b.Started;
        return a.File > b.File;
    });
    return runs;
}

// The runs are taken by value, so the caller can move them in and they are trimmed in place.
std::vector<THistoryRun> RunsOfDevice(std::vector<THistoryRun> runs, const QString &serial) {
    std::vector<THistoryRun> chosen;
    for (THistoryRun &run : runs) {
        // An unreadable run has no devices to test and is always kept.
        if (run.Unreadable.isEmpty()) {
            std::erase_if(run.Devices, [&serial](const QJsonObject &device) {
                return device.value(QStringLiteral("serial")).toString() != serial;
            });
            if (run.Devices.empty())
                continue;
        }
        chosen.push_back(std::move(run));
    }
    return chosen;
}

QString HistoryResultWords(const QJsonObject &device) {
    const QString result = device.value(QStringLiteral("result_text")).toString();
    const QJsonValue verdict =
        device.value(QStringLiteral("after_power_cycle"))[QStringLiteral("result_text")];
    // When no verdict after the power cycle is recorded, including the null that
    // HistoryRunFromJson stores, only the device's own result text is given.
    return verdict.isString() ? QStringLiteral("%1; %2").arg(result, verdict.toString()) : result;
}
