// The bench as the stand-ins last parsed it. Identification calls come once per device and list
// refresh, so each reading the whole file made a refresh grow with the square of the devices;
// the file is parsed again only when it has changed.
#pragma once

#include "Bench.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unordered_map>

namespace Sim {

// A parsed bench with its devices found by platform and card number.
class TLoadedBench {
public:
    explicit TLoadedBench(TBench bench);

    const TBench &Bench() const { return Parsed; }
    // The first device of the platform (tamo or not) with the card number, or null.
    const TBenchDevice *Find(bool tamo, uint32_t card) const;

private:
    TBench Parsed;
    std::unordered_map<uint64_t, size_t> FirstByCard;
};

class TBenchCache {
public:
    // The bench VELMORA_BENCH names now (no device when it is unset or empty). fresh is set when
    // this call parsed it, that is when the file is new or has changed since the last call.
    std::shared_ptr<const TLoadedBench> Current(bool *fresh = nullptr);

private:
    // What tells one version of the file from another, short of reading it.
    struct TIdentity {
        int Error = 0; // of opening or reading; the rest is empty then
        dev_t Device = 0;
        ino_t Inode = 0;
        off_t Size = 0;
        timespec Modified{};
        timespec Changed{};
        bool operator==(const TIdentity &other) const;
    };
    static TIdentity IdentityOf(const struct stat &status);

    std::mutex Mutex;
    std::string Path;
    TIdentity Identity;
    // Set while a change could still hide behind an unchanged identity: the file's time stamps
    // come from a coarse clock, so a change soon after the last read may keep them.
    bool Recent = true;
    std::string Text;
    std::shared_ptr<const TLoadedBench> Loaded;
};

} // namespace Sim
