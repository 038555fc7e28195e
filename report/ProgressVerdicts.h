// Gives each device of a run's progress the verdict its record holds, once the closing refresh
// has verified the run: the run table's and the command line's last word on each device.
#pragma once

#include "RunRecord.h"
#include "TRunProgress.h"

TDeviceVerdict VerdictOf(const TDeviceRecord &device);
void ShowVerdicts(TRunProgress &progress, const TRunRecord &record);
