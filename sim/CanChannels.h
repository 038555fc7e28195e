// The CAN library's view of the bench: the channels of all attached devices, numbered across
// the bench in attach order, as read at the last initialisation.
#pragma once

#include "Bench.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace Sim {

class TCanChannels {
public:
    // Reads the bench again; a faulty bench is reported on stderr and attaches nothing.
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
    std::vector<TBenchDevice> Devices;
    std::vector<TChannel> Channels;
    std::map<int32_t, int32_t> OpenHandles; // handle -> channel
    int32_t NextHandle = 0;
};

} // namespace Sim
