/*
 * Returns a given path, else the file the environment variable names, else each file of the folder
 * sorted by name; the first non-empty choice wins alone.
 */
#include "TrustedKeys.h"

#include <QDir>
#include <QFileInfo>

namespace TrustedKeys {

QStringList KeyringFiles(const QString &given, const QString &folder) {
    if (!given.isEmpty())
        return {given};
    const QString named = qEnvironmentVariable("VELMORA_KEYRING");
    if (!named.isEmpty())
        return {named};
    QStringList files;
    const QDir keys(folder);
    for (const QFileInfo &file : keys.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        files << file.filePath();
    return files;
}

} // namespace TrustedKeys
