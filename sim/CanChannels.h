// The CAN library's view of the bench: the channels of all attached devices, numbered across
// the bench in attach order, as read at the last initialisation.
#pragma once

#include "BenchCache.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Sim {

class TCanChannels {
public:
    // Takes the bench as it is now, parsing it only when it has changed; a faulty bench attaches
    // nothing and is reported on stderr once, not at every initialisation.
    void Initialize();
    // Forgets the channels and closes every open handle.
    void Unload();

    int32_t Count() const;
    int32_t ReadItem(int32_t channel, int32_t item, void *buffer, uint32_t bufferSize) const;
    int32_t Open(int32_t channel);
    int32_t FlashLeds(int32_t handle) const;
    int32_t Close(int32_t handle);

private:
    struct TChannel {
        size_t Device;
        int32_t OnCard;
    };

    mutable std::mutex Mutex;
    bool Initialised = false;
    TBenchCache Cache;
    std::shared_ptr<const TLoadedBench> Bench;
    std::vector<TChannel> Channels;
    std::map<int32_t, int32_t> OpenHandles; // handle -> channel
    int32_t NextHandle = 0;
};

} // namespace Sim
