/*
 * Turns a run's device records into what the progress view and the run's count show. VerdictOf
 * gathers each device's words, key, success flag, summary line and firmware change, and
 * ShowVerdicts hands them to the rows that have one. VerdictCounts tallies the results in the
 * order they first appear.
 */
#include "ProgressVerdicts.h"

#include "RunSummary.h"
#include "Verification.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <vector>

TDeviceVerdict VerdictOf(const TDeviceRecord &device) {
    TDeviceVerdict verdict;
    verdict.Words = ResultWords(device);
    verdict.Key = ResultKey(device.Result);
    verdict.Success = CountsAsSuccess(device.Result);
    verdict.Summary = SummaryLine(device);
    // The firmware is shown as "before → after", with "?" when the device was not found. For
    // example, Before "1.2.3" on a device not found gives "1.2.3 → ?".
    verdict.Firmware = QStringLiteral("%1 \u2192 %2")
                           .arg(device.Before, device.Found ? device.After : QStringLiteral("?"));
    return verdict;
}

// A negative Row means the device has no row in the progress view, so it gets no verdict there.
void ShowVerdicts(TRunProgress &progress, const TRunRecord &record) {
    for (const TDeviceRecord &device : record.Devices)
        if (device.Row >= 0)
            progress.SetVerdict(device.Row, VerdictOf(device));
}

namespace {

// A verdict as the count of a run names it: "did not take".
QString CountedWords(TDeviceResult result) {
    switch (result) {
    case TDeviceResult::Updated:
        return QCoreApplication::translate("ProgressVerdicts", "updated");
    case TDeviceResult::UpdatedOther:
        return QCoreApplication::translate("ProgressVerdicts", "updated other version");
    case TDeviceResult::DidNotTake:
        return QCoreApplication::translate("ProgressVerdicts", "did not take");
    case TDeviceResult::AfterPowerCycle:
        return QCoreApplication::translate("ProgressVerdicts", "after power cycle");
    case TDeviceResult::VersionUnreadable:
        return QCoreApplication::translate("ProgressVerdicts", "version unreadable");
    case TDeviceResult::NotProgrammed:
        return QCoreApplication::translate("ProgressVerdicts", "not programmed");
    case TDeviceResult::NoFirmware:
        return QCoreApplication::translate("ProgressVerdicts", "no firmware");
    case TDeviceResult::Failed:
        return QCoreApplication::translate("ProgressVerdicts", "failed");
    case TDeviceResult::NotFound:
        return QCoreApplication::translate("ProgressVerdicts", "not found");
    case TDeviceResult::NotVerified:
        return QCoreApplication::translate("ProgressVerdicts", "not verified");
    case TDeviceResult::Interrupted:
        return QCoreApplication::translate("ProgressVerdicts", "interrupted");
    case TDeviceResult::TimedOut:
        return QCoreApplication::translate("ProgressVerdicts", "timed out");
    case TDeviceResult::CutOff:
        return QCoreApplication::translate("ProgressVerdicts", "cut off");
    case TDeviceResult::NotReached:
        return QCoreApplication::translate("ProgressVerdicts", "not reached");
    case TDeviceResult::Skipped:
        return QCoreApplication::translate("ProgressVerdicts", "skipped");
    }
    // A value outside the enum falls back to its key.
    return ResultKey(result);
}

} // namespace

QString VerdictCounts(const TRunRecord &record) {
    // The counts keep the order in which each result first appears. For example, Updated, Failed,
    // Updated gives "2 updated, 1 failed", and a run with no devices gives empty text.
    std::vector<std::pair<TDeviceResult, int>> counts;
    for (const TDeviceRecord &device : record.Devices) {
        const auto counted = std::find_if(counts.begin(), counts.end(), [&](const auto &count) {
            return count.first == device.Result;
        });
        if (counted == counts.end())
            counts.emplace_back(device.Result, 1);
        else
            ++counted->second;
    }
    QStringList parts;
    for (const auto &[result, count] : counts)
        parts.append(QCoreApplication::translate("ProgressVerdicts", "%1 %2", "count and verdict")
                         .arg(count)
                         .arg(CountedWords(result)));
    return parts.join(QStringLiteral(", "));
}
