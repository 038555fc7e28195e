// Blinking the LEDs of devices so that the user can tell which physical device a row is.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class TCanLibrary;

// Initialises the library, blinks each channel's device in turn for 3 seconds (five times off
// and on, 300 ms each) and unloads the library. No result is examined. pause waits the given
// milliseconds.
void FlashLeds(TCanLibrary &can, const std::vector<int32_t> &channels,
               const std::function<void(int milliseconds)> &pause);
