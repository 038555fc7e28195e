// What an update does with each listed device, decided before anything is touched: the plan
// that --dry-run prints and the run follows.
//
// With --all a device is programmed when the list offers it firmware newer than its own; one
// that runs the offered version already is skipped as "already up to date", one offered an older
// version is skipped unless --allow-older, one offered none is skipped, and so is one whose
// version cannot be read (nothing tells newer from older); --reinstall takes the up-to-date and
// unreadable ones too. Named devices are programmed as named. An excluded serial number leaves
// its devices out whatever else says. No skip fails a run.
#pragma once

#include "CliArguments.h"
#include "DeviceListing.h"
#include "RunRecord.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

struct TPlannedDevice {
    enum class TAction {
        Program,
        Skip,     // left out, for Skip's reason; the report lists it
        NotNamed, // serial numbers were named, and not this device's: not part of the update
    };
    TAction Action = TAction::NotNamed;
    std::optional<TSkipReason> Skip;
};

struct TUpdatePlan {
    // One per listed device, in list order.
    std::vector<TPlannedDevice> Devices;
    // Named serial numbers that no listed device has, in the order given.
    std::vector<int32_t> Unmatched;

    bool ProgramsAny() const;
    // Which rows the run programs.
    std::vector<bool> Checked() const;
};

// The rule of --all for one device: none when it is programmed, otherwise why it is skipped.
std::optional<TSkipReason> SkipUnderAll(const TDeviceListEntry &device, bool reinstall,
                                        bool allowOlder);

TUpdatePlan PlanUpdate(const TCliArguments &arguments,
                       const std::vector<TDeviceListEntry> &devices);

// The skipped devices as the run report records them, with their rows.
std::vector<TDeviceRecord> SkippedRecords(const std::vector<TDeviceListEntry> &devices,
                                          const TUpdatePlan &plan);

// What the plan does with a device in words: "update to 3.5.1F", "already up to date", ...
QString PlanWords(const TDeviceListEntry &device, const TPlannedDevice &planned);

// The plan as a table with a header line (the devices of the update only, control characters
// escaped), and as the update-plan JSON document.
QString PlanTable(const std::vector<TDeviceListEntry> &devices, const TUpdatePlan &plan);
QJsonObject PlanJson(const QString &package, const std::vector<TDeviceListEntry> &devices,
                     const TUpdatePlan &plan);
