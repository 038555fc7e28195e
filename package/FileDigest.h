// The SHA-256 of a file, computed while the file is read once, with what the file looked like
// (size and modification time) when it was read.
#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>

struct TFileDigest {
    // Lower-case hexadecimal, 64 characters; empty when the file could not be read.
    QString Sha256;
    uint64_t Size = 0;
    // The modification time in nanoseconds since the epoch, as the open file showed it.
    int64_t ModifiedNs = 0;
    // Why the file could not be read ("No such file or directory", "not a regular file"); empty
    // when it was.
    QString Error;
    // The file is missing (as opposed to there but unreadable).
    bool Missing = false;
    // progress answered false: reading stopped, nothing is known.
    bool Cancelled = false;
};

// Reads the regular file at path to its end. A pipe, a device or a folder planted there is
// refused without waiting on it. progress, when given, is told the bytes read since its last call
// and may answer false to stop.
TFileDigest DigestFile(const std::filesystem::path &path,
                       const std::function<bool(uint64_t)> &progress = {});

// The SHA-256 of bytes in memory, lower-case hexadecimal.
QString DigestBytes(const QByteArray &bytes);
