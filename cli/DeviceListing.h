// The attached devices as the wizard's device list shows them, read through the same rules:
// which channels make a row (devices/) and what the package offers each (firmware/), with the
// same library calls in the same order as a refresh of the window's list.
#pragma once

#include "DeviceRow.h"
#include "OfferedFirmware.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TCanLibrary;
class TOrbelFlashLibrary;
class TTamoFlashLibrary;

struct TDeviceListEntry {
    TDeviceReading Reading;
    TOfferedFirmware Offer;
};

// Reloads the CAN library and reads every channel; the package is the current directory.
// Throws TImageReadError when an image of the package cannot be read. identifying, when given,
// is told each device ("name, serial N") before its set is looked up.
std::vector<TDeviceListEntry>
ReadDeviceListing(TCanLibrary &can, TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                  const std::function<void(const QString &)> &identifying = {});

// One device as the JSON documents name it: name, serial (as text), card, channel, driver,
// firmware and offered (version objects; offered null when the package holds none for it), and
// set_folder (a FirmwareDirectory token).
QJsonObject DeviceJson(const TDeviceListEntry &device);
QJsonArray DevicesJson(const std::vector<TDeviceListEntry> &devices);
// The device-list document: format, package, devices.
QJsonObject DeviceListJson(const QString &package, const std::vector<TDeviceListEntry> &devices);

// A column added at a table's right: its header and one cell per device.
struct TTableColumn {
    QString Header;
    QStringList Cells;
};

// The devices as a table with a header line, columns aligned; an empty new version shows "-".
// Control characters in the cells are escaped.
QString DeviceTable(const std::vector<TDeviceListEntry> &devices, const TTableColumn &extra = {});

// True when the folder holds at least one firmware set's ini file where the package layout
// puts them.
bool HoldsFirmwareSet(const QString &folder);
