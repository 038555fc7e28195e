#include "TRunLock.h"

#include <QCoreApplication>

#include <QFile>
#include <QList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

QString Name(const std::filesystem::path &file) {
    return QFile::decodeName(file.c_str());
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// What a planted file is, for the message; empty for a plain file.
QString KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return {};
    if (S_ISLNK(mode))
        return QCoreApplication::translate("RunLock", "a symbolic link, which is never followed");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("RunLock", "a named pipe (FIFO)");
    if (S_ISDIR(mode))
        return QCoreApplication::translate("RunLock", "a folder");
    if (S_ISCHR(mode))
        return QCoreApplication::translate("RunLock", "a character device");
    if (S_ISBLK(mode))
        return QCoreApplication::translate("RunLock", "a block device");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("RunLock", "a socket");
    return QCoreApplication::translate("RunLock", "no plain file");
}

QString NotAPlainFile(const std::filesystem::path &file, mode_t mode) {
    return QCoreApplication::translate(
               "RunLock", "%1 is %2, not a plain file; it may have been planted there: remove it "
                          "as root")
        .arg(Name(file), KindOf(mode));
}

QString UserName(uid_t uid) {
    const passwd *entry = ::getpwuid(uid);
    if (entry != nullptr && entry->pw_name != nullptr)
        return QCoreApplication::translate("RunLock", "user %1 (uid %2)")
            .arg(QString::fromLocal8Bit(entry->pw_name))
            .arg(uid);
    return QCoreApplication::translate("RunLock", "uid %1").arg(uid);
}

// The remedy where the file is missing and this user may not make it: the package makes it at
// start-up; until then an administrator can.
QString CannotMake(const std::filesystem::path &file, int error) {
    QString why =
        QCoreApplication::translate("RunLock", "%1 does not exist and cannot be made (%2)")
            .arg(Name(file), ErrorText(error));
    if (error == EACCES || error == EPERM || error == EROFS)
        why += QCoreApplication::translate(
                   "RunLock", ": installing the velmora-firmware-update package makes it; or "
                              "have an administrator make it with \"sudo install -m 644 "
                              "/dev/null %1\"")
                   .arg(Name(file));
    return why;
}

QString CannotOpen(const std::filesystem::path &file, int error) {
    QString why = QCoreApplication::translate("RunLock", "%1 cannot be opened (%2)")
                      .arg(Name(file), ErrorText(error));
    if (error == EACCES)
        why += QCoreApplication::translate(
                   "RunLock", ": have an administrator make it readable by every user with "
                              "\"sudo chmod 644 %1\"")
                   .arg(Name(file));
    return why;
}

// Opens the lock file without waiting on whatever is there and only as a plain file of root's
// or this user's, making it when it is missing. Returns the descriptor, or -1 with why set.
// Read access is all flock needs; the descriptor is not inherited by programs the run starts,
// which would otherwise keep the lock after the run.
int OpenLockFile(const std::filesystem::path &file, QString &why) {
    const char *path = file.c_str();
    constexpr int Flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0; attempt < 3; ++attempt) {
        struct stat seen {};
        int fd = -1;
        if (::lstat(path, &seen) == 0) {
            // Refused before it is opened: opening a named pipe or a device can block or act.
            if (!S_ISREG(seen.st_mode)) {
                why = NotAPlainFile(file, seen.st_mode);
                return -1;
            }
            fd = ::open(path, Flags);
            if (fd < 0) {
                if (errno == ENOENT)
                    continue; // removed in between: made afresh
                why = errno == ELOOP ? NotAPlainFile(file, S_IFLNK) : CannotOpen(file, errno);
                return -1;
            }
        } else if (errno == ENOENT) {
            // In a sticky folder such as /run/lock, O_CREAT on another user's file is refused,
            // so an existing file is never opened this way.
            fd = ::open(path, Flags | O_CREAT | O_EXCL, 0644);
            if (fd < 0) {
                if (errno == EEXIST)
                    continue; // made in between: looked at afresh
                why = CannotMake(file, errno);
                return -1;
            }
            // Readable by every user whatever the umask, so that their runs find the same lock.
            ::fchmod(fd, 0644);
        } else {
            why = QCoreApplication::translate("RunLock", "%1 cannot be looked at (%2)")
                      .arg(Name(file), ErrorText(errno));
            return -1;
        }
        // What was opened, not what was seen before: it may have been swapped in between.
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            why = QCoreApplication::translate("RunLock", "%1 cannot be looked at (%2)")
                      .arg(Name(file), ErrorText(errno));
            ::close(fd);
            return -1;
        }
        if (!S_ISREG(opened.st_mode)) {
            why = NotAPlainFile(file, opened.st_mode);
            ::close(fd);
            return -1;
        }
        // Another user's file could be removed by that user during this run, and the next run
        // would make a new one and program at the same time.
        if (opened.st_uid != 0 && opened.st_uid != ::geteuid()) {
            why = QCoreApplication::translate(
                      "RunLock", "%1 belongs to %2, who could remove it during another user's "
                                 "run: remove it as root")
                      .arg(Name(file), UserName(opened.st_uid));
            ::close(fd);
            return -1;
        }
        return fd;
    }
    why = QCoreApplication::translate(
              "RunLock", "%1 keeps changing while it is opened: something else is at work on it")
              .arg(Name(file));
    return -1;
}

QString ReadLink(const QByteArray &link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    if (length <= 0)
        return {};
    return QFile::decodeName(QByteArray(target, int(length)));
}

QString DescribeProcess(long long pid) {
    const QByteArray folder = "/proc/" + QByteArray::number(pid);
    if (::access(folder.constData(), F_OK) != 0)
        return {};
    QString program = ReadLink(folder + "/exe");
    if (program.isEmpty()) {
        QFile comm(QFile::decodeName(folder + "/comm"));
        if (comm.open(QIODevice::ReadOnly))
            program = QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    if (program.isEmpty())
        return QCoreApplication::translate("RunLock", "process %1").arg(pid);
    return QCoreApplication::translate("RunLock", "process %1, %2").arg(pid).arg(program);
}

} // namespace

QString RunLockHolder(const QByteArray &procLocks, unsigned long long device,
                      unsigned long long inode) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:247066 0 EOF"; a waiter has "->" after the number.
    // The device is major:minor in hex, the inode in decimal.
    for (const QByteArray &line : procLocks.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || fields[1] != "FLOCK")
            continue;
        const QList<QByteArray> id = fields[5].split(':');
        if (id.size() != 3)
            continue;
        bool pidOk = false, majorOk = false, minorOk = false, inodeOk = false;
        const long long pid = fields[4].toLongLong(&pidOk);
        const unsigned long long major = id[0].toULongLong(&majorOk, 16);
        const unsigned long long minor = id[1].toULongLong(&minorOk, 16);
        const unsigned long long number = id[2].toULongLong(&inodeOk, 10);
        if (!pidOk || !majorOk || !minorOk || !inodeOk || pid <= 0)
            continue;
        if (major != ::major(device) || minor != ::minor(device) || number != inode)
            continue;
        const QString holder = DescribeProcess(pid);
        if (!holder.isEmpty())
            return holder;
    }
    return {};
}

TFileRunLock::TFileRunLock(std::filesystem::path file) : Path(std::move(file)) {}

TFileRunLock::~TFileRunLock() {
    Release();
}

std::filesystem::path TFileRunLock::DefaultFile() {
    return "/run/lock/velmora-firmware-update.lock";
}

TRunLock::TResult TFileRunLock::TryTake(QString &why) {
    why.clear();
    if (Held())
        return TResult::Taken;
    const int fd = OpenLockFile(Path, why);
    if (fd < 0)
        return TResult::Unavailable;
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) {
        Descriptor = fd;
        return TResult::Taken;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        struct stat file {};
        QFile locks(QStringLiteral("/proc/locks"));
        if (::fstat(fd, &file) == 0 && locks.open(QIODevice::ReadOnly))
            why = RunLockHolder(locks.readAll(), file.st_dev, file.st_ino);
        ::close(fd);
        return TResult::HeldElsewhere;
    }
    ::close(fd);
    why = QCoreApplication::translate("RunLock", "%1 cannot be locked (%2)")
              .arg(Name(Path), ErrorText(error));
    return TResult::Unavailable;
}

void TFileRunLock::Release() {
    if (Descriptor >= 0)
        ::close(Descriptor);
    Descriptor = -1;
}
