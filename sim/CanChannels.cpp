/*
 * Serves the CAN library's item reads, opens and closes from the bench. Initialize takes the bench
 * from its own TBenchCache, reports a fault only when the cache parsed the bench anew, and
 * flattens every device's channels into one list. ReadItem encodes the requested item from the
 * channel's device, and Open hands out handles mapped to channels. One mutex guards all state, and
 * the TLoadedBench held in Bench keeps device references valid until the next Initialize or
 * Unload.
 */
#include "CanChannels.h"

#include "SimStatus.h"

#include <algorithm>
#include <cstring>

// The item codes and sizes the CAN library serves.
#include "busdrv32.h"

namespace Sim {
namespace {

// Little-endian: 0x12345678 becomes 78 56 34 12.
std::vector<uint8_t> Word32(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

// Always DeviceTextSize bytes: shorter text is padded with zeros and longer text is cut off.
std::vector<uint8_t> Text(const std::string &text) {
    std::vector<uint8_t> bytes(DeviceTextSize, 0);
    std::memcpy(bytes.data(), text.data(), std::min<size_t>(text.size(), DeviceTextSize));
    return bytes;
}

// The item's bytes, or false when the device has no such item.
bool ItemBytes(const TBenchDevice &device, int32_t onCard, int32_t item,
               std::vector<uint8_t> &bytes) {
    switch (item) {
    case ItemHardwareType:
        bytes = Word32(device.HardwareType);
        return true;
    case ItemCardNumber:
        bytes = Word32(device.Card);
        return true;
    case ItemChannelOnCard:
        bytes = Word32(static_cast<uint32_t>(onCard));
        return true;
    case ItemSerialNumber:
        bytes = Word32(device.Serial);
        return true;
    case ItemFirmwareRevision: {
        // Four little-endian 16-bit words, build first and major last: firmware 3.1.7 gives 07 00
        // 00 00 01 00 03 00.
        const uint16_t words[4] = {device.Firmware.Build, 0, device.Firmware.Minor,
                                   device.Firmware.Major};
        bytes.clear();
        for (const uint16_t word : words) {
            bytes.push_back(static_cast<uint8_t>(word));
            bytes.push_back(static_cast<uint8_t>(word >> 8));
        }
        return true;
    }
    case ItemProductNumber: {
        // Eight bytes, with the low word first.
        bytes = Word32(device.EanLow);
        const auto high = Word32(device.EanHigh);
        bytes.insert(bytes.end(), high.begin(), high.end());
        return true;
    }
    case ItemDeviceName:
        // An unset name makes the item fail, while an empty name gives zeros.
        if (!device.Name)
            return false;
        bytes = Text(*device.Name);
        return true;
    case ItemDriverName:
        bytes = Text(device.Driver);
        return true;
    default:
        return false;
    }
}

} // namespace

void TCanChannels::Initialize() {
    bool fresh = false;
    // Fetched before taking Mutex, because the cache has its own lock.
    std::shared_ptr<const TLoadedBench> bench = Cache.Current(&fresh);
    if (fresh && !bench->Bench().Fault.empty())
        ReportBenchFault(bench->Bench().Fault);
    std::lock_guard lock(Mutex);
    Bench = std::move(bench);
    Channels.clear();
    const std::vector<TBenchDevice> &devices = Bench->Bench().Devices;
    // Channels are numbered across the bench: devices with 2 and 1 channels give channels 0 and 1
    // on the first device and channel 2 on the second.
    for (size_t device = 0; device < devices.size(); ++device)
        for (int32_t onCard = 0; onCard < devices[device].Channels; ++onCard)
            Channels.push_back({device, onCard});
    Initialised = true;
}

void TCanChannels::Unload() {
    std::lock_guard lock(Mutex);
    Initialised = false;
    Bench.reset();
    Channels.clear();
    OpenHandles.clear();
    NextHandle = 0;
}

int32_t TCanChannels::Count() const {
    std::lock_guard lock(Mutex);
    return static_cast<int32_t>(Channels.size());
}

int32_t TCanChannels::ReadItem(int32_t channel, int32_t item, void *buffer,
                               uint32_t bufferSize) const {
    std::lock_guard lock(Mutex);
    if (!Initialised)
        return StatusNotInitialised;
    if (channel < 0 || static_cast<size_t>(channel) >= Channels.size())
        return StatusNoSuchChannel;
    const TChannel &where = Channels[static_cast<size_t>(channel)];
    const TBenchDevice &device = Bench->Bench().Devices[where.Device];
    std::vector<uint8_t> bytes;
    // A listed failure item fails before the buffer is checked, so it fails even with a null
    // buffer.
    if (device.FailItems.count(item) != 0 || !ItemBytes(device, where.OnCard, item, bytes))
        return StatusItemFailed;
    if (buffer == nullptr)
        return StatusBadArgument;
    if (bufferSize < bytes.size())
        return StatusBufferTooSmall;
    std::memcpy(buffer, bytes.data(), bytes.size());
    return StatusOk;
}

int32_t TCanChannels::Open(int32_t channel) {
    std::lock_guard lock(Mutex);
    if (!Initialised)
        return StatusNotInitialised;
    if (channel < 0 || static_cast<size_t>(channel) >= Channels.size())
        return StatusNoSuchChannel;
    // Skips handles that are still open, wrapping from INT32_MAX to 0. NextHandle then moves past
    // the handle given out.
    while (OpenHandles.count(NextHandle) != 0)
        NextHandle = NextHandle == INT32_MAX ? 0 : NextHandle + 1;
    const int32_t handle = NextHandle;
    NextHandle = NextHandle == INT32_MAX ? 0 : NextHandle + 1;
    OpenHandles[handle] = channel;
    return handle;
}

int32_t TCanChannels::FlashLeds(int32_t handle) const {
    std::lock_guard lock(Mutex);
    return OpenHandles.count(handle) != 0 ? StatusOk : StatusBadHandle;
}

int32_t TCanChannels::Close(int32_t handle) {
    std::lock_guard lock(Mutex);
    return OpenHandles.erase(handle) != 0 ? StatusOk : StatusBadHandle;
}

} // namespace Sim
