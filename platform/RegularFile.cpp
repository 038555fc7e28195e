/*
 * Opens a file for reading only when it is a regular file. The open never waits, fstat checks the
 * type, and blocking is restored afterwards. The QFile overload hands the checked descriptor to
 * QFile, and NamesIn lists a folder's matching names as raw bytes, sorted.
 */
#include "RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int RegularFile::Open(const char *path) {
    // O_NONBLOCK makes opening a FIFO with no writer return at once. O_NOCTTY keeps a terminal
    // device from becoming the controlling terminal.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        // The error is kept before close, which may change errno; a file that is not regular gives
        // EINVAL.
        const int error = S_ISREG(opened.st_mode) ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool RegularFile::Open(QFile &file, const QString &path) {
    const int fd = Open(QFile::encodeName(path).constData());
    if (fd < 0)
        return false;
    // With AutoCloseHandle, the QFile closes fd when it closes. If open fails, the descriptor is
    // closed here.
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

std::vector<QByteArray> RegularFile::NamesIn(const QByteArray &folder, const char *prefix,
                                             const char *suffix) {
    std::vector<QByteArray> names;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return names;
    // readdir returns entries in no set order, and "." and ".." are included when they match
    // prefix and suffix.
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith(prefix) && name.endsWith(suffix))
            names.push_back(name);
    }
    ::closedir(dir);
    // Sorted byte by byte, so each call returns the same order.
    std::sort(names.begin(), names.end());
    return names;
}
