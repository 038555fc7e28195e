// Reading the CAN interface library's channels into device rows.
#pragma once

#include "DeviceRow.h"

#include <cstdint>
#include <functional>
#include <optional>

class TCanLibrary;

// Unloads and initialises the library again, then answers its channel count (0 when the library
// writes none). The count's status is not examined.
int32_t ReloadAndCountChannels(TCanLibrary &can);

// Product numbers of devices this program does not update; they are never listed.
bool IsExcludedProduct(uint32_t productLow);

// Reads one channel. Answers nothing when the channel makes no row: it is not the device's
// first channel, it is an excluded product, its driver has no token, or its card or serial
// number cannot be read. A name or firmware revision that cannot be read gets its default.
std::optional<TDeviceReading> ReadDeviceChannel(TCanLibrary &can, int32_t channel);

// Reads channels 0 to count - 1 in order and hands each device's reading to addRow as soon as
// it is read, before the next channel is read: the device list, in channel order.
void ReadDeviceChannels(TCanLibrary &can, int32_t count,
                        const std::function<void(const TDeviceReading &)> &addRow);
