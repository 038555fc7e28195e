// Why the device list is empty, said on the device page in one line with what to try; before,
// an empty list said nothing and the reason, if any, went to a terminal nobody saw.
#pragma once

#include <QString>

#include <cstdint>

// Empty while the list has rows. channelCount is what the CAN library counted.
QString EmptyListReason(int32_t channelCount, int rowCount);
