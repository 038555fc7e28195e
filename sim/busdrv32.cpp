// The CAN interface library stand-in: channels of the devices on the bench, read again at every
// initialisation. Every call is traced.
#include "busdrv32.h"

#include "CanChannels.h"
#include "SimStatus.h"
#include "Trace.h"

namespace {
// Created on first use. The language makes that first construction thread-safe.
Sim::TCanChannels &Channels() {
    static Sim::TCanChannels channels;
    return channels;
}
} // namespace

extern "C" {

void VELMORA_CALL canInitializeLibrary(void) {
    Channels().Initialize();
    Sim::TTraceCall("canInitializeLibrary").Write();
}

int32_t VELMORA_CALL canUnloadLibrary(void) {
    Channels().Unload();
    Sim::TTraceCall("canUnloadLibrary").Result(Sim::StatusOk).Write();
    return Sim::StatusOk;
}

// count is written only on success. The null case is traced without it.
int32_t VELMORA_CALL canGetNumberOfChannels(int32_t *count) {
    Sim::TTraceCall trace("canGetNumberOfChannels");
    if (count == nullptr) {
        trace.Result(Sim::StatusBadArgument).Write();
        return Sim::StatusBadArgument;
    }
    *count = Channels().Count();
    trace.Result(Sim::StatusOk).Out("count", *count).Write();
    return Sim::StatusOk;
}

// Only the buffer's size is traced, not what ReadItem put in it.
int32_t VELMORA_CALL canGetChannelData(int32_t channel, int32_t item, void *buffer,
                                       uint32_t bufferSize) {
    const int32_t status = Channels().ReadItem(channel, item, buffer, bufferSize);
    Sim::TTraceCall("canGetChannelData")
        .Arg(channel)
        .Arg(item)
        .Arg(bufferSize)
        .Result(status)
        .Write();
    return status;
}

// Open's return value is traced as the result and returned as is. flags is only traced.
int32_t VELMORA_CALL canOpenChannel(int32_t channel, int32_t flags) {
    const int32_t handle = Channels().Open(channel);
    Sim::TTraceCall("canOpenChannel").Arg(channel).Arg(flags).Result(handle).Write();
    return handle;
}

// action and timeMs are only traced. FlashLeds receives just the handle.
int32_t VELMORA_CALL zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs) {
    const int32_t status = Channels().FlashLeds(handle);
    Sim::TTraceCall("zqFlashLeds").Arg(handle).Arg(action).Arg(timeMs).Result(status).Write();
    return status;
}

int32_t VELMORA_CALL canClose(int32_t handle) {
    const int32_t status = Channels().Close(handle);
    Sim::TTraceCall("canClose").Arg(handle).Result(status).Write();
    return status;
}
}
