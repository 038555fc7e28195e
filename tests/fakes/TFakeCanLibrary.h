// A recording CAN library for unit tests: answers channel data from a table and keeps every
// call in order.
#pragma once

#include "TCallLog.h"
#include "TCanLibrary.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class TFakeCanLibrary : public TCanLibrary {
public:
    // One channel's items; an item that is not in the table fails to read (status -1).
    struct TChannel {
        std::map<int32_t, std::vector<uint8_t>> Items;
    };

    std::vector<TChannel> Channels;
    // The count canGetNumberOfChannels writes; the number of channels when unset.
    std::optional<int32_t> CountOverride;
    // Runs at the start of every call, with the call's name (to inject failures or observe order).
    std::function<void(const std::string &)> OnCall;
    TCallLog Log;

    // Table helpers.
    TChannel &AddChannel();
    static void SetInt(TChannel &channel, int32_t item, int32_t value);
    static void SetPair(TChannel &channel, int32_t item, uint32_t low, uint32_t high);
    static void SetText(TChannel &channel, int32_t item, const std::string &text);
    // Item 9: build, (unused), minor, major as 16-bit words.
    static void SetFirmware(TChannel &channel, uint16_t major, uint16_t minor, uint16_t build);
    // The devices on the card start new firmware: the build of their item 9 goes up by one, as
    // after a programming call that succeeded.
    void TakeNewFirmware(int32_t card);
    // A complete one-channel device as the list reads it.
    TChannel &AddDevice(const std::string &name, const std::string &driver, int32_t card,
                        int32_t serial, int32_t hardwareType = 48, uint32_t eanLow = 0x30001234,
                        uint32_t eanHigh = 0x73);

    std::vector<std::string> Calls() const { return Log.Calls(); }

    void canInitializeLibrary() override;
    int32_t canUnloadLibrary() override;
    int32_t canGetNumberOfChannels(int32_t *count) override;
    int32_t canGetChannelData(int32_t channel, int32_t item, void *buffer,
                              uint32_t bufferSize) override;
    int32_t canOpenChannel(int32_t channel, int32_t flags) override;
    int32_t zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs) override;
    int32_t canClose(int32_t handle) override;

private:
    void Record(const std::string &name, const std::string &call);
};
