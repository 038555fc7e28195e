/*
 * Decides the plan from the parsed arguments and the listed devices, then renders it as checked
 * rows, as skipped records for the report, as a table and as JSON. PlanUpdate emits one
 * TPlannedDevice per listed device, in list order. The functions that take both lists pair
 * plan.Devices[row] with devices[row] by index and stop at the shorter one. A device's Action
 * follows from its Skip: a reason makes it Skip and no reason makes it Program. A device outside
 * the named serials stays NotNamed.
 */
#include "UpdatePlan.h"

#include <QCoreApplication>

#include "JsonVocabulary.h"
#include "Verification.h"

#include <QJsonArray>

#include <algorithm>

namespace {

using TAction = TPlannedDevice::TAction;

bool Contains(const std::vector<int32_t> &serials, int32_t serial) {
    return std::find(serials.begin(), serials.end(), serial) != serials.end();
}

// NotNamed would map to "skip" here; PlanJson filters those rows out before it calls this.
QString ActionKey(TAction action) {
    return action == TAction::Program ? QStringLiteral("update") : QStringLiteral("skip");
}

} // namespace

bool TUpdatePlan::ProgramsAny() const {
    return std::any_of(Devices.begin(), Devices.end(),
                       [](const TPlannedDevice &d) { return d.Action == TAction::Program; });
}

std::vector<bool> TUpdatePlan::Checked() const {
    std::vector<bool> checked;
    for (const TPlannedDevice &device : Devices)
        checked.push_back(device.Action == TAction::Program);
    return checked;
}

std::optional<TSkipReason> SkipUnderAll(const TDeviceListEntry &device, bool reinstall,
                                        bool allowOlder) {
    const std::optional<TVersionNumber> &offered = device.Offer.Version.Number;
    // The missing offer is checked first, so --reinstall cannot take a device that has nothing to
    // install.
    if (!offered)
        return TSkipReason::NoFirmware;
    // The list shows 0.0.0 for a version that cannot be read.
    const std::optional<TVersionNumber> own =
        ParseDecimalVersion(device.Reading.FirmwareVersion.toStdString());
    // An own version that does not parse is treated like 0.0.0: the device is skipped, or
    // programmed under --reinstall.
    if (!own || *own == TVersionNumber{})
        return reinstall ? std::nullopt : std::optional(TSkipReason::VersionUnreadable);
    // Example: with own 2.1.0, an offered 2.2.0 is programmed. An offered 2.1.0 is up to date
    // unless --reinstall. An offered 2.0.4 is older unless --allow-older.
    if (*offered > *own)
        return std::nullopt;
    if (*offered == *own)
        return reinstall ? std::nullopt : std::optional(TSkipReason::UpToDate);
    return allowOlder ? std::nullopt : std::optional(TSkipReason::OlderOffered);
}

TUpdatePlan PlanUpdate(const TCliArguments &arguments,
                       const std::vector<TDeviceListEntry> &devices) {
    TUpdatePlan plan;
    for (const TDeviceListEntry &device : devices) {
        const int32_t serial = device.Reading.Serial;
        TPlannedDevice planned;
        // An unnamed device still gets its default NotNamed entry, which keeps the plan aligned
        // with the list by index.
        if (!arguments.All && !Contains(arguments.Serials, serial)) {
            plan.Devices.push_back(planned);
            continue;
        }
        // Exclusion wins over both naming and --all. A named device that is not excluded gets no
        // skip reason, so it is programmed whatever its versions.
        if (Contains(arguments.Exclude, serial))
            planned.Skip = TSkipReason::Excluded;
        else if (arguments.All)
            planned.Skip = SkipUnderAll(device, arguments.Reinstall, arguments.AllowOlder);
        planned.Action = planned.Skip ? TAction::Skip : TAction::Program;
        plan.Devices.push_back(planned);
    }
    // Only named serials are checked; a missing serial that was named twice is listed twice.
    for (const int32_t serial : arguments.Serials)
        if (std::none_of(devices.begin(), devices.end(),
                         [&](const TDeviceListEntry &d) { return d.Reading.Serial == serial; }))
            plan.Unmatched.push_back(serial);
    return plan;
}

std::vector<TDeviceRecord> SkippedRecords(const std::vector<TDeviceListEntry> &devices,
                                          const TUpdatePlan &plan) {
    std::vector<TDeviceRecord> records;
    for (std::size_t row = 0; row < devices.size() && row < plan.Devices.size(); ++row) {
        if (plan.Devices[row].Action != TAction::Skip)
            continue;
        const TDeviceReading &reading = devices[row].Reading;
        TDeviceRecord record;
        // Row keeps the device's list index, so the report can match each record to its row.
        record.Row = int(row);
        record.Name = reading.Caption;
        record.Serial = reading.SerialText();
        record.Card = reading.Card;
        record.Channel = reading.Channel;
        record.Driver = reading.Driver;
        record.Before = reading.FirmwareVersion;
        record.Offered = devices[row].Offer.Version;
        record.Skip = plan.Devices[row].Skip;
        records.push_back(record);
    }
    return records;
}

QString PlanWords(const TDeviceListEntry &device, const TPlannedDevice &planned) {
    switch (planned.Action) {
    case TAction::Program:
        // Without offered version text, the words are a plain "update".
        return device.Offer.Version.Text.empty()
                   ? QCoreApplication::translate("UpdatePlan", "update")
                   : QCoreApplication::translate("UpdatePlan", "update to %1")
                         .arg(QString::fromStdString(device.Offer.Version.Text));
    case TAction::Skip:
        // A Skip action without a reason falls back to a plain "skipped".
        return planned.Skip ? SkipReasonWords(*planned.Skip, device.Offer.Version)
                            : QCoreApplication::translate("UpdatePlan", "skipped");
    // NotNamed breaks out to the return below, which also covers any value outside the listed
    // cases.
    case TAction::NotNamed:
        break;
    }
    return QCoreApplication::translate("UpdatePlan", "not named");
}

QString PlanTable(const std::vector<TDeviceListEntry> &devices, const TUpdatePlan &plan) {
    std::vector<TDeviceListEntry> shown;
    QStringList words;
    for (std::size_t row = 0; row < devices.size() && row < plan.Devices.size(); ++row) {
        // Rows outside the update are dropped. shown and words grow in step, so each plan word
        // sits on its own device's row.
        if (plan.Devices[row].Action == TAction::NotNamed)
            continue;
        shown.push_back(devices[row]);
        words.append(PlanWords(devices[row], plan.Devices[row]));
    }
    return DeviceTable(shown, {QCoreApplication::translate("UpdatePlan", "Plan"), words});
}

QJsonObject PlanJson(const QString &package, const std::vector<TDeviceListEntry> &devices,
                     const TUpdatePlan &plan) {
    QJsonArray array;
    for (std::size_t row = 0; row < devices.size() && row < plan.Devices.size(); ++row) {
        const TPlannedDevice &planned = plan.Devices[row];
        if (planned.Action == TAction::NotNamed)
            continue;
        QJsonObject device = DeviceJson(devices[row]);
        device.insert(QStringLiteral("action"), ActionKey(planned.Action));
        // skip_reason is JSON null for a programmed device rather than absent, and action_text
        // carries the same words as the table.
        device.insert(QStringLiteral("skip_reason"), planned.Skip
                                                         ? QJsonValue(SkipReasonKey(*planned.Skip))
                                                         : QJsonValue(QJsonValue::Null));
        device.insert(QStringLiteral("action_text"), PlanWords(devices[row], planned));
        array.append(device);
    }
    return QJsonObject{{QStringLiteral("format"),
                        FormatJson(JsonFormat::UpdatePlan, JsonFormat::UpdatePlanVersion)},
                       {QStringLiteral("package"), package},
                       {QStringLiteral("devices"), array}};
}
