/*
 * Reads which boot of the system this is. TSystemBootId::Read picks the file named by the
 * environment variable, or the kernel's. ReadBootIdFile opens it only if it is a regular file,
 * reads a bounded amount and accepts one token of visible ASCII. It returns either the id or a
 * message naming the path.
 */
#include "TBootId.h"

#include <QCoreApplication>

#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

TBootIdReading ReadBootIdFile(const QString &path) {
    QFile file;
    if (!RegularFile::Open(file, path)) {
        // errno is kept before building the message; EINVAL from RegularFile::Open means the file
        // is not regular.
        const int error = errno;
        return {
            {},
            error == EINVAL
                ? QCoreApplication::translate("BootId", "%1 is not a regular file").arg(path)
                : QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)))};
    }
    // Enough for any id; a longer text is no boot id.
    constexpr qint64 Limit = 128;
    // 130 bytes leaves room for 128 characters and a line end, which trimmed removes. A
    // 36-character id with "\n" gives 36 characters; anything still over 128 is refused.
    const QByteArray text = file.read(Limit + 2).trimmed();
    const bool visible =
        std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
    if (text.isEmpty() || text.size() > Limit || !visible)
        return {{}, QCoreApplication::translate("BootId", "%1 holds no boot id").arg(path)};
    return {QString::fromLatin1(text), {}};
}

TBootIdReading TSystemBootId::Read() const {
    const QString named = qEnvironmentVariable(Variable);
    // An empty variable counts as unset.
    return ReadBootIdFile(named.isEmpty() ? QString::fromLatin1(SystemFile) : named);
}
