/*
 * Gives a test a disk it can fill: MountFullDisk makes a private tmpfs of a set size in a new
 * mount namespace, FillDisk then fills it with a hidden filler file until only a chosen number of
 * bytes stays free, and FilesIn lists what a writer left there with the filler hidden. The folder
 * MountFullDisk returns is the one the other two take.
 */
#include "FullDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

QString MountFullDisk(qint64 bytes, QString &why) {
    QByteArray folder = QFile::encodeName(QDir::tempPath()) + "/velmora-full-disk-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so folder holds the real name afterwards.
    if (::mkdtemp(folder.data()) == nullptr) {
        why = QStringLiteral("no folder for the disk: %1")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    const QByteArray size = "size=" + QByteArray::number(bytes);
    // "/" is made recursively private before the tmpfs is mounted so the new mount does not
    // propagate out of this namespace; errno in the message is that of whichever of the three
    // calls failed.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("velmora-full-disk", folder.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                size.constData()) != 0) {
        why = QStringLiteral("a tmpfs cannot be mounted here (%1); the full-disk tests need root")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::rmdir(folder.constData());
        return {};
    }
    return QFile::decodeName(folder);
}

bool FillDisk(const QString &folder, qint64 left) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/.filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray Block(4096, 'f');
    qint64 size = 0;
    while (true) {
        // Writes 4096-byte blocks until a write fails or writes nothing; a short last write still
        // counts toward size.
        const ssize_t wrote = ::write(fd, Block.constData(), std::size_t(Block.size()));
        if (wrote <= 0)
            break;
        size += wrote;
    }
    // Only a stop for want of space counts as full; any other write error makes the fill fail.
    const bool full = errno == ENOSPC;
    // Gives back `left` bytes: with 1,048,576 bytes written and left 8192 the filler is cut to
    // 1,040,384; when left is more than was written the filler is emptied.
    const bool freed = ::ftruncate(fd, size > left ? size - left : 0) == 0;
    ::close(fd);
    return full && freed;
}

QStringList FilesIn(const QString &folder) {
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}
