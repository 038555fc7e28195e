/*
 * Turns device rows into plan entries and renders remarks and offered versions as translated text.
 * PlanFromRows walks the rows and passes each checked one to PlanEntryOfRow. That function copies
 * the row's fields and asks DeviceRemark for a remark, and DeviceRemark starts from PlanRemark.
 */
#include "RunPlan.h"

#include <QCoreApplication>

#include "PackageLayout.h"

#include <filesystem>
#include <system_error>

TPlanRemark PlanRemark(const QString &before, const TOfferedVersion &offered) {
    // An offered version with text but no parsed number also counts as nothing listed.
    if (offered.Text.empty() || !offered.Number)
        return TPlanRemark::NoFirmwareListed;
    const std::optional<TVersionNumber> now = ParseDecimalVersion(before.toStdString());
    // A current version that does not parse as decimal gets no remark, since nothing can be
    // compared.
    if (!now)
        return TPlanRemark::None;
    if (*offered.Number < *now)
        return TPlanRemark::Downgrade;
    if (*offered.Number == *now)
        return TPlanRemark::SameVersion;
    return TPlanRemark::None;
}

TPlanRemark DeviceRemark(const QString &before, const TOfferedVersion &offered,
                         const QString &driver) {
    const TPlanRemark remark = PlanRemark(before, offered);
    // The run's set selection for "qcany" and "qcanyr" goes on to "pcie" where the list stops.
    if (remark != TPlanRemark::NoFirmwareListed ||
        (driver != QLatin1String("qcany") && driver != QLatin1String("qcanyr")))
        return remark;
    // The error code keeps a filesystem failure from throwing. A failure reads as no pcie set, so
    // the earlier remark stands.
    std::error_code error;
    return std::filesystem::is_regular_file(
               std::filesystem::path(PackageLayout::Pcie) / PackageLayout::OrbelIni, error)
               ? TPlanRemark::MayUsePcieSet
               : remark;
}

QString PlanRemarkWords(TPlanRemark remark) {
    switch (remark) {
    case TPlanRemark::None:
        break;
    case TPlanRemark::Downgrade:
        return QCoreApplication::translate("RunPlan", "downgrade");
    case TPlanRemark::SameVersion:
        return QCoreApplication::translate("RunPlan", "same version");
    case TPlanRemark::NoFirmwareListed:
        return QCoreApplication::translate("RunPlan", "no firmware listed");
    case TPlanRemark::MayUsePcieSet:
        return QCoreApplication::translate("RunPlan", "may be programmed from the pcie set");
    }
    return {};
}

QString OfferedVersionText(const TOfferedVersion &offered) {
    if (offered.Text.empty())
        return QCoreApplication::translate("RunPlan", "none");
    const QString text = QString::fromStdString(offered.Text);
    if (!offered.Number)
        return text;
    const QString decimal = QString::fromStdString(offered.Number->DecimalText());
    // A text equal to its decimal form is shown once. Any other text is followed by its decimal
    // form in parentheses.
    return decimal == text ? text : QStringLiteral("%1 (%2)").arg(text, decimal);
}

QString FirmwareChangeText(const QString &before, const TOfferedVersion &offered) {
    return QStringLiteral("%1 \u2192 %2").arg(before, OfferedVersionText(offered));
}

TPlanEntry PlanEntryOfRow(const TProgrammingView &view, int row) {
    TPlanEntry entry;
    entry.Row = row;
    entry.Name = view.RowCaption(row);
    entry.Serial = view.RowSerialText(row);
    entry.Before = view.RowFirmwareVersion(row);
    entry.Offered = view.RowNewFirmwareVersion(row);
    entry.Remark = DeviceRemark(entry.Before, entry.Offered, view.RowDriver(row));
    return entry;
}

std::vector<TPlanEntry> PlanFromRows(const TProgrammingView &view) {
    std::vector<TPlanEntry> plan;
    const int count = view.RowCount();
    for (int row = 0; row < count; ++row)
        if (view.RowChecked(row))
            plan.push_back(PlanEntryOfRow(view, row));
    return plan;
}
