#include "ProgressVerdicts.h"

#include "RunSummary.h"
#include "Verification.h"

TDeviceVerdict VerdictOf(const TDeviceRecord &device) {
    TDeviceVerdict verdict;
    verdict.Words = ResultWords(device);
    verdict.Key = ResultKey(device.Result);
    verdict.Success = CountsAsSuccess(device.Result);
    verdict.Summary = SummaryLine(device);
    return verdict;
}

void ShowVerdicts(TRunProgress &progress, const TRunRecord &record) {
    for (const TDeviceRecord &device : record.Devices)
        if (device.Row >= 0)
            progress.SetVerdict(device.Row, VerdictOf(device));
}
