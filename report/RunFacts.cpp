/*
 * Collects the facts a run record keeps about where it ran. SetRunFacts fills the host name, a
 * hashed machine id from MachineHash, the build's version and, when the record names a package
 * folder, that folder's size from PackageSize. It needs record.Package set before it is called.
 */
#include "RunFacts.h"

#include "RunRecord.h"

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QSysInfo>

#include <filesystem>
#include <system_error>

#ifndef VELMORA_VERSION
// A build that defines no version still compiles, and its reports give the version as unknown.
#define VELMORA_VERSION "unknown"
#endif

QString MachineHash(const QByteArray &machineId) {
    // An id of only whitespace counts as empty, so it gives an empty string rather than a hash of
    // nothing.
    const QByteArray id = machineId.trimmed();
    if (id.isEmpty())
        return {};
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(QByteArrayLiteral("velmora-firmware-update"), id,
                                         QCryptographicHash::Sha256)
            .toHex());
}

std::optional<TPackageSize> PackageSize(const QString &folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::recursive_directory_iterator walk(fs::path(QFile::encodeName(folder).toStdString()),
                                          fs::directory_options::skip_permission_denied, error);
    if (error)
        return std::nullopt;
    TPackageSize size;
    qint64 entries = 0;
    // Every entry counts towards the limit, directories and links included, so the 100001st entry
    // of any kind gives none.
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        // A run from a folder far larger than any package does not wait for it to be counted.
        if (error || ++entries > PackageEntryLimit)
            return std::nullopt;
        // A link is not followed: it may point out of the package, or at a FIFO.
        const fs::file_status status = walk->symlink_status(error);
        // Directories, links and special files are passed over, and so is an entry whose status
        // cannot be read.
        if (error || !fs::is_regular_file(status))
            continue;
        // A file whose size cannot be read is left out of both counts rather than failing the
        // whole folder.
        const std::uintmax_t bytes = walk->file_size(error);
        if (error)
            continue;
        size.Bytes += qint64(bytes);
        ++size.Files;
    }
    return error ? std::nullopt : std::optional(size);
}

QString ProgramVersion() {
    return QStringLiteral(VELMORA_VERSION);
}

void SetRunFacts(TRunRecord &record) {
    record.Host = QSysInfo::machineHostName();
    record.Machine = MachineHash(QSysInfo::machineUniqueId());
    record.ProgramVersion = ProgramVersion();
    // An empty package path is never walked, and its size stays none.
    record.PackageSize = record.Package.isEmpty() ? std::nullopt : PackageSize(record.Package);
}
