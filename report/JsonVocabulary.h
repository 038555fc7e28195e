// The one vocabulary of the JSON documents the program writes (docs/report.md): the device list,
// the update plan, the run report, the run history and the error. Each document names its format
// and version, and a fact that two documents share has the same field name and the same form in
// both, written by the functions here.
#pragma once

#include "SealRecord.h"
#include "VersionNumber.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace JsonFormat {
// The name and version of each document; a version goes up when a field is renamed, taken away
// or changes its meaning.
inline constexpr const char *DeviceList = "velmora-device-list";
inline constexpr int DeviceListVersion = 1;
inline constexpr const char *UpdatePlan = "velmora-update-plan";
inline constexpr int UpdatePlanVersion = 1;
inline constexpr const char *RunReport = "velmora-run-report";
inline constexpr int RunReportVersion = 3;
inline constexpr const char *RunHistory = "velmora-run-history";
inline constexpr int RunHistoryVersion = 1;
inline constexpr const char *Error = "velmora-error";
inline constexpr int ErrorVersion = 1;
inline constexpr const char *FleetReport = "velmora-fleet-report";
inline constexpr int FleetReportVersion = 1;
inline constexpr const char *PackageCheck = "velmora-package-check";
inline constexpr int PackageCheckVersion = 1;
} // namespace JsonFormat

// {"name": ..., "version": ...}: the value of every document's "format" field.
QJsonObject FormatJson(const char *name, int version);

// A version as the list shows it and as numbers: {"text": "2.7.10B", "numbers": [2, 7, 267]};
// numbers is null when the text is no version.
QJsonObject VersionJson(const QString &text, const std::optional<TVersionNumber> &number);
// A device's own firmware, which the list shows in decimal ("0.0.0" when it cannot be read).
QJsonObject DeviceVersionJson(const QString &text);
// The version the package offers a device, with the numbers from where its text came from;
// null when the list offers none.
QJsonValue OfferedVersionJson(const TOfferedVersion &offered);

// What the device list shows of a device, which every document names the same way.
struct TDeviceFacts {
    QString Name;
    QString Serial;
    int32_t Card = 0;
    int32_t Channel = 0;
    QString Driver;
    QString Firmware;
    TOfferedVersion Offered;
};
// name, serial, card, channel, driver, firmware and offered.
QJsonObject DeviceFactsJson(const TDeviceFacts &device);

// The package's seal: "unsealed", or {"digest", "files", "signer_fingerprint", "signer"} with the
// SHA-256 of SHA256SUMS and the signer (both null when the list is not signed).
QJsonValue SealJson(const TSealRecord &seal);
// The same read back; unsealed for anything else.
TSealRecord ReadSealJson(const QJsonValue &value);
