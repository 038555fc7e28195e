// Opening a file at a known name for reading. Someone may have planted a FIFO, a device or a
// symlink to one there: opening those could wait for a writer forever, so the file is opened
// without waiting and refused after the open unless it is a regular file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

namespace RegularFile {
// A descriptor for reading the regular file at path (close-on-exec, blocking again after the
// check), or -1 with errno set; a file that is not regular gives EINVAL.
int Open(const char *path);
// The same into file, opened read-only; false with file closed when it cannot be.
bool Open(QFile &file, const QString &path);
// The names in folder that begin with prefix and end with suffix, sorted, as the system holds
// them: a name that is not text in this system's encoding is found too. None when the folder
// cannot be read.
std::vector<QByteArray> NamesIn(const QByteArray &folder, const char *prefix, const char *suffix);
} // namespace RegularFile
