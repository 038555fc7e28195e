/*
 * Keeps the last parsed bench and hands it out as a shared, read-only TLoadedBench, so a caller
 * holding an older one keeps valid device references after a reload. Current first compares a stat
 * of the named file with the stored identity and returns the cached bench when nothing changed and
 * the last read was not Recent. Otherwise it reads the file through one descriptor and parses it
 * only if the text differs. TLoadedBench indexes the parsed devices by platform and card for Find.
 */
#include "BenchCache.h"

#include "SimEnvironment.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Sim {
namespace {

// The platform goes to bit 32 and the card fills the low 32 bits, so card 5 of a tamo device
// (0x100000005) never collides with card 5 of another device (5).
uint64_t CardKey(bool tamo, uint32_t card) {
    return (static_cast<uint64_t>(tamo) << 32) | card;
}

int64_t Nanoseconds(const timespec &time) {
    return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Longer than a tick of the clock the file system stamps files with.
constexpr int64_t StampGrainNs = 100 * 1000000;

} // namespace

TLoadedBench::TLoadedBench(TBench bench) : Parsed(std::move(bench)) {
    for (size_t index = 0; index < Parsed.Devices.size(); ++index) {
        const TBenchDevice &device = Parsed.Devices[index];
        // try_emplace leaves an existing entry alone, so among duplicate cards the first device in
        // attach order wins, as in SetFirmwareLine.
        FirstByCard.try_emplace(CardKey(IsTamoDriver(device.Driver), device.Card), index);
    }
}

const TBenchDevice *TLoadedBench::Find(bool tamo, uint32_t card) const {
    const auto found = FirstByCard.find(CardKey(tamo, card));
    return found == FirstByCard.end() ? nullptr : &Parsed.Devices[found->second];
}

bool TBenchCache::TIdentity::operator==(const TIdentity &other) const {
    return Error == other.Error && Device == other.Device && Inode == other.Inode &&
           Size == other.Size && Nanoseconds(Modified) == Nanoseconds(other.Modified) &&
           Nanoseconds(Changed) == Nanoseconds(other.Changed);
}

TBenchCache::TIdentity TBenchCache::IdentityOf(const struct stat &status) {
    TIdentity identity;
    identity.Device = status.st_dev;
    identity.Inode = status.st_ino;
    identity.Size = status.st_size;
    identity.Modified = status.st_mtim;
    identity.Changed = status.st_ctim;
    return identity;
}

std::shared_ptr<const TLoadedBench> TBenchCache::Current(bool *fresh) {
    if (fresh != nullptr)
        *fresh = false;
    const std::string path = PathFromEnvironment(BenchVariable);
    std::lock_guard lock(Mutex);
    if (path.empty()) {
        Path.clear();
        Loaded = std::make_shared<const TLoadedBench>(TBench{});
        return Loaded;
    }

    TIdentity identity;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        identity.Error = errno;
    else
        identity = IdentityOf(status);
    if (Loaded && path == Path && identity == Identity && !Recent)
        return Loaded;

    // Read it: the file is new, has changed, or changed so recently that its stamps prove
    // nothing yet. Opened and stamped together, so that the text belongs to the stamps.
    timespec readAt{};
    ::clock_gettime(CLOCK_REALTIME, &readAt);
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        identity = TIdentity{};
        identity.Error = errno;
    } else {
        // Using fstat on the descriptor that is read ties the stamps to the text, even if the path
        // is renamed over in between.
        if (::fstat(fd, &status) == 0) {
            identity = IdentityOf(status);
            identity.Error = ReadWholeDescriptor(fd, text);
        } else {
            identity = TIdentity{};
            identity.Error = errno;
        }
        ::close(fd);
    }
    if (identity.Error != 0)
        text.clear();
    const int64_t stamped = std::max(Nanoseconds(identity.Modified), Nanoseconds(identity.Changed));
    // Example: newest stamp at 10.000 s and read at 10.050 s gives 50 ms, under the 100 ms grain,
    // so the next call reads again despite an unchanged identity.
    Recent = identity.Error == 0 && Nanoseconds(readAt) - stamped < StampGrainNs;

    // Unchanged text, or the same failure twice (both texts empty), keeps the old bench and leaves
    // fresh false, so a fault is reported only once.
    const bool same = Loaded && path == Path && identity.Error == Identity.Error && text == Text;
    Path = path;
    Identity = identity;
    if (same)
        return Loaded;
    Text = std::move(text);
    TBench bench = identity.Error != 0 ? TBench{} : ParseBench(path, Text);
    if (identity.Error != 0)
        bench.Fault = UnreadableBenchFault(path, identity.Error);
    Loaded = std::make_shared<const TLoadedBench>(std::move(bench));
    if (fresh != nullptr)
        *fresh = true;
    return Loaded;
}

} // namespace Sim
