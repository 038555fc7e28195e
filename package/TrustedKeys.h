// Where the keys are that a package's signature must be made with.
#pragma once

#include <QString>
#include <QStringList>

namespace TrustedKeys {

// The Debian package makes this folder, empty; an administrator puts keyring files into it.
inline constexpr const char *Folder = "/etc/velmora-firmware-update/trusted-keys";

// The keyring files to trust: the file given on the command line, else the one VELMORA_KEYRING
// names, else every regular file of Folder, sorted by name.
QStringList KeyringFiles(const QString &given, const QString &folder = QLatin1String(Folder));

} // namespace TrustedKeys
