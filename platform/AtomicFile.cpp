/*
 * Writes a file so that it holds either the old content or the new: the content goes to a new
 * temporary file beside the target, is synced, takes the old file's permissions and is renamed
 * over the target, after which the folder is synced. MakeFolder creates a folder with its parents,
 * and MoveAsideUnreadable renames a file to a free ".unreadable" name without replacing anything.
 * Each returns an error sentence, empty on success.
 */
#include "AtomicFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// The path as the caller gave it, followed by strerror's text for error.
QString Reason(const QString &path, int error) {
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// Loops over short writes and retries on EINTR; a write of 0 bytes becomes EIO so the caller's
// errno describes the failure.
bool WriteAll(int fd, const QByteArray &content) {
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t wrote =
            ::write(fd, content.constData() + done, std::size_t(content.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        if (wrote == 0) {
            errno = EIO;
            return false;
        }
        done += wrote;
    }
    return true;
}

// Returns 0, or the errno of the open or the fsync.
int SyncFolder(const QByteArray &folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A new file beside the target, made by this call alone.
int CreateTemporary(const QString &target, QString &temporary) {
    const QFileInfo info(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Example: target /data/x.bin gives /data/.x.bin.1f3a09b2.tmp; with O_EXCL an existing
        // name fails with EEXIST and another random name is tried, up to 100 times, while any
        // other error returns at once.
        temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                    QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                  QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(temporary).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

QString WriteFileAtomically(const QString &path, const QByteArray &content) {
    // A link to a file is followed, as an editor saving through it would: the file it names is
    // replaced, and the link stays.
    const QFileInfo asGiven(path);
    const QString target = asGiven.isSymLink() && asGiven.exists() ? asGiven.canonicalFilePath()
                                                                   : asGiven.absoluteFilePath();
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    // When a target exists its mode is copied onto the new file so the rename keeps its
    // permissions; a new file gets 0666 less the umask.
    const bool replacing = ::stat(targetName.constData(), &existing) == 0;
    if (replacing && !S_ISREG(existing.st_mode))
        return QCoreApplication::translate("AtomicFile", "%1: it is not a regular file").arg(path);

    QString temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
        return Reason(path, errno);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // Every failure after the temporary is created unlinks it before reporting.
    const auto fail = [&](int error) {
        ::unlink(temporaryName.constData());
        return Reason(path, error);
    };
    // The fsync before the rename puts the content on disk before the target's name can point at
    // it.
    if (!WriteAll(fd, content) || (replacing && ::fchmod(fd, existing.st_mode & 07777) != 0) ||
        ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(temporaryName.constData(), targetName.constData()) != 0)
        return fail(errno);
    // The folder sync makes the rename itself durable; when it fails the file is already replaced,
    // and the error names the folder.
    if (const int error = SyncFolder(QFile::encodeName(QFileInfo(target).absolutePath()));
        error != 0)
        return Reason(QFileInfo(target).absolutePath(), error);
    return {};
}

QString MakeFolder(const QString &folder) {
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::filesystem::create_directories(path, error);
    // When create_directories reports no error, is_directory still turns a path that is not a
    // folder into not_a_directory.
    if (!error && !std::filesystem::is_directory(path, error))
        error = std::make_error_code(std::errc::not_a_directory);
    return error ? QString::fromLocal8Bit(error.message()) : QString();
}

QString MoveAsideUnreadable(const QByteArray &path, QString &error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Names tried: path.unreadable, then path.1.unreadable, path.2.unreadable and so on, up to
        // path.99.unreadable.
        const QByteArray target =
            path + (attempt == 0 ? QByteArray() : "." + QByteArray::number(attempt)) +
            ".unreadable";
        if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE) == 0)
            return QFile::decodeName(target);
        // A file system without that rename: a second name, then the first one goes.
        if (errno == EINVAL && ::link(path.constData(), target.constData()) == 0) {
            ::unlink(path.constData());
            return QFile::decodeName(target);
        }
        // EEXIST, from either the rename or the link, means the name is taken and the next one is
        // tried; any other error ends the search, and its errno text is reported.
        if (errno != EEXIST)
            break;
    }
    error = QString::fromLocal8Bit(std::strerror(errno));
    return {};
}
