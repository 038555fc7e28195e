#include "TRunLock.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char *LockName = "velmora-firmware-update.lock";

// Opens the lock file, making it when it is not there. An existing file is opened without
// O_CREAT: in a sticky folder such as /run/lock the system refuses O_CREAT on another user's
// file. Read access is all flock needs, and the descriptor is not inherited by programs the
// run starts, which would otherwise keep the lock after the run.
int OpenLockFile(const std::filesystem::path &file) {
    const char *path = file.c_str();
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        const int made = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL, 0644);
        if (made >= 0) {
            // Readable by every user whatever the umask, so that their runs find the same lock.
            ::fchmod(made, 0644);
            return made;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace

TFileRunLock::TFileRunLock(std::vector<std::filesystem::path> files) : Files(std::move(files)) {}

TFileRunLock::~TFileRunLock() {
    Release();
}

std::vector<std::filesystem::path> TFileRunLock::DefaultFiles() {
    std::vector<std::filesystem::path> files{std::filesystem::path("/run/lock") / LockName};
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && *runtime != '\0')
        files.push_back(std::filesystem::path(runtime) / LockName);
    return files;
}

TRunLock::TResult TFileRunLock::TryTake(QString &why) {
    why.clear();
    if (Held())
        return TResult::Taken;
    QStringList failures;
    for (const std::filesystem::path &file : Files) {
        const int fd = OpenLockFile(file);
        if (fd < 0) {
            failures.append(QStringLiteral("%1: %2").arg(
                QFile::decodeName(file.c_str()), QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        int locked = 0;
        while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked == 0) {
            Descriptor = fd;
            return TResult::Taken;
        }
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return TResult::HeldElsewhere;
        failures.append(QStringLiteral("%1: %2").arg(QFile::decodeName(file.c_str()),
                                                     QString::fromLocal8Bit(std::strerror(error))));
    }
    if (failures.isEmpty())
        failures.append(QStringLiteral("no folder for the lock file"));
    why = failures.join(QStringLiteral("; "));
    return TResult::Unavailable;
}

void TFileRunLock::Release() {
    if (Descriptor >= 0)
        ::close(Descriptor);
    Descriptor = -1;
}
