#include "ProgressVerdicts.h"

#include "RunSummary.h"
#include "Verification.h"

#include <QStringList>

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

QString VerdictCounts(const TRunRecord &record) {
    QStringList keys;
    QList<int> counts;
    for (const TDeviceRecord &device : record.Devices) {
        const QString key = ResultKey(device.Result);
        const qsizetype at = keys.indexOf(key);
        if (at < 0) {
            keys.append(key);
            counts.append(1);
        } else {
            ++counts[at];
        }
    }
    QStringList parts;
    for (qsizetype i = 0; i < keys.size(); ++i)
        parts.append(QStringLiteral("%1 %2").arg(counts[i]).arg(
            QString(keys[i]).replace(QLatin1Char('_'), QLatin1Char(' '))));
    return parts.join(QStringLiteral(", "));
}
