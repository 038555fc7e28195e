// The statuses the stand-ins return. Success is 0 and every failure is negative, as the device
// libraries' callers expect; a set that does not fit a device is a plain "no" (1).
#pragma once

#include <cstdint>

namespace Sim {

enum : int32_t {
    StatusOk = 0,
    StatusNoFit = 1,           // matchIni: the set's file exists but does not fit the device
    StatusBadArgument = -1,    // a null pointer, a missing file
    StatusNotInitialised = -2, // CAN library not initialised
    StatusNoSuchChannel = -3,
    StatusItemFailed = -4, // unknown item, or one the bench makes fail
    StatusBufferTooSmall = -5,
    StatusBadHandle = -6,
    StatusUnknownCard = -7,
    StatusNoSetSelected = -8,
    StatusNoImage = -9,
    StatusBenchNotUpdated = -10
};

} // namespace Sim
