// One programming run per machine. Two runs on one device can leave it unusable, and a double
// start from the desktop menu is an easy mistake, so a run first takes a machine-wide lock: an
// flock on /run/lock/velmora-firmware-update.lock. The lock is released when the run ends and,
// by the system, when the process dies.
//
// There is one lock file and no other: a lock that cannot be taken refuses the run and says
// why. A second, per-user lock elsewhere would let two users program at the same time. The
// package makes the file at start-up (tmpfiles.d), owned by root, so that no user can replace
// or remove it; /run/lock is sticky.
#pragma once

#include <QString>

#include <filesystem>

class TRunLock {
public:
    enum class TResult {
        Taken,         // this process runs now
        HeldElsewhere, // another run holds the lock; why names it where the system tells
        Unavailable    // the lock cannot be taken; why names the file, the reason and the remedy
    };

    virtual ~TRunLock() = default;
    // Takes the lock without waiting.
    virtual TResult TryTake(QString &why) = 0;
    // Releases the lock, if held.
    virtual void Release() = 0;
};

class TFileRunLock final : public TRunLock {
public:
    explicit TFileRunLock(std::filesystem::path file = DefaultFile());
    ~TFileRunLock() override;
    TFileRunLock(const TFileRunLock &) = delete;
    TFileRunLock &operator=(const TFileRunLock &) = delete;

    // The file is used only where it is a plain file owned by root or by this user; anything
    // else planted there (a link, a named pipe, a device, a folder, another user's file) is
    // refused at once, without waiting on it. Made when it is missing and the folder allows it.
    // While another process holds the lock, why names that process and its program.
    TResult TryTake(QString &why) override;
    void Release() override;
    bool Held() const { return Descriptor >= 0; }
    const std::filesystem::path &File() const { return Path; }

    // /run/lock/velmora-firmware-update.lock
    static std::filesystem::path DefaultFile();

private:
    std::filesystem::path Path;
    int Descriptor = -1;
};

// The process that holds an flock on the file with this device and inode, as /proc/locks
// (given as its text) tells it: "process 1234, /usr/bin/velmora-firmware-cli" with the program
// from /proc/1234/exe, or from /proc/1234/comm where exe cannot be read. Empty when no entry
// names a process that is still there.
QString RunLockHolder(const QByteArray &procLocks, unsigned long long device,
                      unsigned long long inode);
