/*
 * Builds the log's closing summary: SummaryLines gives a heading, which itself says when no device
 * was checked, then one SummaryLine per device in the record's order.
 */
#include "RunSummary.h"

#include <QCoreApplication>

#include "Verification.h"

QString SummaryLine(const TDeviceRecord &device) {
    // A device that was not found shows "?" after the arrow, whatever After holds.
    const QString after = device.Found ? device.After : QStringLiteral("?");
    return QCoreApplication::translate("RunSummary", "%1, serial %2: %3 \u2192 %4, %5")
        .arg(device.Name, device.Serial, device.Before, after, ResultWords(device));
}

QStringList SummaryLines(const TRunRecord &record) {
    QStringList lines;
    lines.append(record.Devices.empty()
                     ? QCoreApplication::translate("RunSummary", "Summary: no device was checked.")
                     : QCoreApplication::translate("RunSummary", "Summary:"));
    for (const TDeviceRecord &device : record.Devices)
        lines.append(SummaryLine(device));
    return lines;
}
