// A disk that is full, for the tests of every writer: a small tmpfs of the test process's own,
// in a mount namespace of its own, so nothing outside the process sees it. Entering the namespace
// needs root (or CAP_SYS_ADMIN) and a process with one thread, so a test's main() calls
// MountFullDisk() first thing, before anything starts a thread.
#pragma once

#include <QString>

// Mounts a tmpfs of the given size at a new folder under the temporary folder and returns the
// folder; an empty text, with why, where this process may not.
QString MountFullDisk(qint64 bytes, QString &why);

// Fills the disk under folder with a filler file, so that at most `left` more bytes (rounded to
// the file system's pages) can be written. false when it cannot be filled.
bool FillDisk(const QString &folder, qint64 left = 0);

// The names in folder, hidden ones included: what a writer left behind.
QStringList FilesIn(const QString &folder);
