// The summary a run appends to its log once the closing refresh has verified every device.
#pragma once

#include "RunRecord.h"

#include <QStringList>

// One line for a checked device: its name and serial, its firmware before and after the run
// ("?" when it was not found) and the result in words, e.g.
//   Velmora Orbel USB HS, serial 10231: 3.4.12 → 3.5.31, updated
QString SummaryLine(const TDeviceRecord &device);

// The summary's heading and one line per checked device, in the order the run took them.
QStringList SummaryLines(const TRunRecord &record);
