// Who holds the run lock (TRunLock.h), where the system tells: the kernel lists every flock in
// /proc/locks with the holder's process id and the locked file's device and inode. Used to name
// the other run when a run cannot start; never needed for the lock to work.
#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

struct TRunLockHolder {
    int64_t Pid = 0;
    // The file name of the holder's program, from its command line (or the short name the system
    // keeps for it); empty when unknown.
    QString Program;
};

// The process id of the holder of a granted flock on the file with this device (major, minor)
// and inode, read from text in the form of /proc/locks; none when no such lock is listed. Lines
// of other kinds (POSIX and OFD locks), of waiters ("->") and with no usable process id are
// passed over.
std::optional<int64_t> FlockHolderPid(std::string_view procLocks, unsigned major, unsigned minor,
                                      uint64_t inode);

// The holder of the flock on the first of files that someone holds; none when no file is locked
// or the system does not say (no /proc, a holder in another process namespace).
std::optional<TRunLockHolder> FindRunLockHolder(const std::vector<std::filesystem::path> &files);
