// One programming run per machine. Two runs on one device can leave it unusable, and a double
// start from the desktop menu is an easy mistake, so a run first takes a machine-wide lock: an
// flock on a file in /run/lock (or, where that cannot be opened, in the user's runtime folder).
// The lock is released when the run ends and, by the system, when the process dies.
#pragma once

#include <QString>

#include <filesystem>
#include <vector>

class TRunLock {
public:
    enum class TResult {
        Taken,         // this process runs now
        HeldElsewhere, // another run holds the lock
        Unavailable    // no lock file could be opened; why says which and why
    };

    virtual ~TRunLock() = default;
    // Takes the lock without waiting.
    virtual TResult TryTake(QString &why) = 0;
    // Releases the lock, if held.
    virtual void Release() = 0;
};

class TFileRunLock final : public TRunLock {
public:
    // The lock files in the order they are tried: the first that can be opened is the lock.
    explicit TFileRunLock(std::vector<std::filesystem::path> files = DefaultFiles());
    ~TFileRunLock() override;
    TFileRunLock(const TFileRunLock &) = delete;
    TFileRunLock &operator=(const TFileRunLock &) = delete;

    TResult TryTake(QString &why) override;
    void Release() override;
    bool Held() const { return Descriptor >= 0; }

    // /run/lock/velmora-firmware-update.lock, then the same name in $XDG_RUNTIME_DIR.
    static std::vector<std::filesystem::path> DefaultFiles();

private:
    std::vector<std::filesystem::path> Files;
    int Descriptor = -1;
};
