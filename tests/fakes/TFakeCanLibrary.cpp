/*
 * Tests fill Channels through the table helpers, which store each item as raw bytes in host order
 * and replace any earlier value of that item. The CAN entry points log each call through Record,
 * calling OnCall first, and answer data reads by copying those stored bytes. TakeNewFirmware edits
 * the table in place, so reads made after it see the raised build.
 */
#include "TFakeCanLibrary.h"

#include "busdrv32.h"

#include <algorithm>
#include <cstring>

// The returned reference stays valid only until Channels grows again, because a vector that
// reallocates moves its elements.
TFakeCanLibrary::TChannel &TFakeCanLibrary::AddChannel() {
    return Channels.emplace_back();
}

void TFakeCanLibrary::SetInt(TChannel &channel, int32_t item, int32_t value) {
    std::vector<uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    channel.Items[item] = bytes;
}

void TFakeCanLibrary::SetPair(TChannel &channel, int32_t item, uint32_t low, uint32_t high) {
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), &low, 4);
    std::memcpy(bytes.data() + 4, &high, 4);
    channel.Items[item] = bytes;
}

// Shorter text is padded with zero bytes to DeviceTextSize; text of DeviceTextSize bytes or more
// is cut there and keeps no terminating zero.
void TFakeCanLibrary::SetText(TChannel &channel, int32_t item, const std::string &text) {
    std::vector<uint8_t> bytes(DeviceTextSize, 0);
    std::memcpy(bytes.data(), text.data(), std::min<size_t>(text.size(), DeviceTextSize));
    channel.Items[item] = bytes;
}

void TFakeCanLibrary::SetFirmware(TChannel &channel, uint16_t major, uint16_t minor,
                                  uint16_t build) {
    // Build sits at byte offset 0, minor at 4 and major at 6, with the second word always 0;
    // SetFirmware(c, 1, 0, 0) stores the words {0, 0, 0, 1}.
    const uint16_t words[4] = {build, 0, minor, major};
    std::vector<uint8_t> bytes(8);
    std::memcpy(bytes.data(), words, 8);
    channel.Items[ItemFirmwareRevision] = bytes;
}

void TFakeCanLibrary::TakeNewFirmware(int32_t card) {
    for (TChannel &channel : Channels) {
        const auto cardItem = channel.Items.find(ItemCardNumber);
        const auto firmware = channel.Items.find(ItemFirmwareRevision);
        // Channels whose card or firmware item is missing or has an unexpected size are skipped
        // rather than treated as card 0 or version 0.
        if (cardItem == channel.Items.end() || cardItem->second.size() != 4 ||
            firmware == channel.Items.end() || firmware->second.size() != 8)
            continue;
        int32_t value = 0;
        std::memcpy(&value, cardItem->second.data(), 4);
        if (value != card)
            continue;
        uint16_t words[4];
        std::memcpy(words, firmware->second.data(), 8);
        // Major and minor are kept and only the build rises: 1.0.0 becomes 1.0.1. The uint16_t
        // cast wraps a build of 65535 to 0.
        SetFirmware(channel, words[3], words[2], uint16_t(words[0] + 1));
    }
}

// Every device sits on channel 0 of its card and starts at firmware 1.0.0, so the first
// programming that succeeds makes it 1.0.1.
TFakeCanLibrary::TChannel &TFakeCanLibrary::AddDevice(const std::string &name,
                                                      const std::string &driver, int32_t card,
                                                      int32_t serial, int32_t hardwareType,
                                                      uint32_t eanLow, uint32_t eanHigh) {
    TChannel &channel = AddChannel();
    SetInt(channel, ItemChannelOnCard, 0);
    SetInt(channel, ItemHardwareType, hardwareType);
    SetPair(channel, ItemProductNumber, eanLow, eanHigh);
    SetText(channel, ItemDriverName, driver);
    SetInt(channel, ItemCardNumber, card);
    SetInt(channel, ItemSerialNumber, serial);
    SetText(channel, ItemDeviceName, name);
    SetFirmware(channel, 1, 0, 0);
    return channel;
}

// OnCall runs before the log entry, so a hook that throws leaves that call unlogged.
void TFakeCanLibrary::Record(const std::string &name, const std::string &call) {
    if (OnCall)
        OnCall(name);
    Log.Add(call);
}

void TFakeCanLibrary::canInitializeLibrary() {
    Record("canInitializeLibrary", "canInitializeLibrary()");
}

int32_t TFakeCanLibrary::canUnloadLibrary() {
    Record("canUnloadLibrary", "canUnloadLibrary()");
    return 0;
}

int32_t TFakeCanLibrary::canGetNumberOfChannels(int32_t *count) {
    Record("canGetNumberOfChannels", "canGetNumberOfChannels()");
    *count = CountOverride.value_or(static_cast<int32_t>(Channels.size()));
    return 0;
}

int32_t TFakeCanLibrary::canGetChannelData(int32_t channel, int32_t item, void *buffer,
                                           uint32_t bufferSize) {
    Record("canGetChannelData", "canGetChannelData(" + std::to_string(channel) + ", " +
                                    std::to_string(item) + ", " + std::to_string(bufferSize) + ")");
    if (channel < 0 || static_cast<size_t>(channel) >= Channels.size())
        return -1;
    const auto &items = Channels[static_cast<size_t>(channel)].Items;
    const auto found = items.find(item);
    // An item larger than bufferSize fails instead of being truncated; a smaller item copies only
    // its own bytes and leaves the rest of the buffer as it was.
    if (found == items.end() || found->second.size() > bufferSize)
        return -1;
    std::memcpy(buffer, found->second.data(), found->second.size());
    return 0;
}

int32_t TFakeCanLibrary::canOpenChannel(int32_t channel, int32_t flags) {
    Record("canOpenChannel",
           "canOpenChannel(" + std::to_string(channel) + ", " + std::to_string(flags) + ")");
    // Handles are offset from channel indexes, so channel 2 opens as handle 102 and a logged
    // canClose(102) maps back to channel 2.
    return 100 + channel;
}

int32_t TFakeCanLibrary::zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs) {
    Record("zqFlashLeds", "zqFlashLeds(" + std::to_string(handle) + ", " + std::to_string(action) +
                              ", " + std::to_string(timeMs) + ")");
    return 0;
}

int32_t TFakeCanLibrary::canClose(int32_t handle) {
    Record("canClose", "canClose(" + std::to_string(handle) + ")");
    return 0;
}
