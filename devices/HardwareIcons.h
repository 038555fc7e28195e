// The icon of a device in the device list, by its hardware type code.
#pragma once

#include <cstdint>

// Icon indices run from 0 to 9; 0 is a generic device, also for every code not known here.
constexpr int DeviceIconCount = 10;

int HardwareTypeToImageIndex(int32_t code);
