/*
 * Opens each channel in turn and toggles its LEDs between states 0 and 1, pausing the same 300 ms
 * after each call. It closes the channel before opening the next, so only one channel is open at a
 * time.
 */
#include "LedFlashing.h"

#include "TCanLibrary.h"

void FlashLeds(TCanLibrary &can, const std::vector<int32_t> &channels,
               const std::function<void(int milliseconds)> &pause) {
    constexpr int32_t StepMs = 300;
    can.canInitializeLibrary();
    for (const int32_t channel : channels) {
        const int32_t handle = can.canOpenChannel(channel, 0);
        for (int blink = 0; blink < 5; ++blink) {
            can.zqFlashLeds(handle, 0, StepMs);
            pause(StepMs);
            can.zqFlashLeds(handle, 1, StepMs);
            pause(StepMs);
        }
        can.canClose(handle);
    }
    can.canUnloadLibrary();
}
