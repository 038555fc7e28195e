// The program's view of the CAN interface library. The imported implementation calls the
// library's exported operations; tests put a recording fake in its place.
#pragma once

#include <cstdint>

class TCanLibrary {
public:
    virtual ~TCanLibrary() = default;
    virtual void canInitializeLibrary() = 0;
    virtual int32_t canUnloadLibrary() = 0;
    virtual int32_t canGetNumberOfChannels(int32_t *count) = 0;
    virtual int32_t canGetChannelData(int32_t channel, int32_t item, void *buffer,
                                      uint32_t bufferSize) = 0;
    virtual int32_t canOpenChannel(int32_t channel, int32_t flags) = 0;
    virtual int32_t zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs) = 0;
    virtual int32_t canClose(int32_t handle) = 0;
};

// Binds TCanLibrary to the imported busdrv32 operations.
class TImportedCanLibrary final : public TCanLibrary {
public:
    void canInitializeLibrary() override;
    int32_t canUnloadLibrary() override;
    int32_t canGetNumberOfChannels(int32_t *count) override;
    int32_t canGetChannelData(int32_t channel, int32_t item, void *buffer,
                              uint32_t bufferSize) override;
    int32_t canOpenChannel(int32_t channel, int32_t flags) override;
    int32_t zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs) override;
    int32_t canClose(int32_t handle) override;
};
