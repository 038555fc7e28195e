// Gives each device of a run's progress the verdict its record holds, once the closing refresh
// has verified the run: the run table's and the command line's last word on each device.
#pragma once

#include "RunRecord.h"
#include "TRunProgress.h"

TDeviceVerdict VerdictOf(const TDeviceRecord &device);
void ShowVerdicts(TRunProgress &progress, const TRunRecord &record);

// How many devices of the run ended with each verdict, in the order the verdicts first come:
// "3 updated, 1 did not take, 1 no firmware". Empty for a run of no device.
QString VerdictCounts(const TRunRecord &record);
