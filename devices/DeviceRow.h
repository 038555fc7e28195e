// One device as the device list shows it, read from one channel of the CAN interface library,
// and the fixed layout of its row in the list.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <cstdint>

// Sub-item positions of a device row (the caption is the row's own text, not a sub-item). The
// release-notes cell must stay sub-item 4: it is list column 5, counting the caption as column 0.
namespace DeviceRowLayout {
constexpr int CardNumberSubItem = 0;
constexpr int SerialSubItem = 1;
constexpr int FirmwareVersionSubItem = 2;
constexpr int NewFirmwareVersionSubItem = 3;
constexpr int ReleaseNotesSubItem = 4;
constexpr int DriverSubItem = 5;
constexpr int SubItemCount = 6;

// The caption of a device whose name cannot be read, in the program's language when shown.
inline constexpr const char *UnknownCaption = QT_TRANSLATE_NOOP("DeviceRow", "Unknown");
// The English text; the window shows it in its language.
inline const QString ReleaseNotesText = QStringLiteral("View");
} // namespace DeviceRowLayout

// A device in the run's and the lists' sentences: "name, serial N".
inline QString DeviceWithSerial(const QString &caption, const QString &serial) {
    return QCoreApplication::translate("ProgrammingRun", "%1, serial %2").arg(caption, serial);
}

struct TDeviceReading {
    // The device name, or "Unknown" when it could not be read.
    QString Caption;
    int32_t Card = 0;
    int32_t Serial = 0;
    // "major.minor.build", or "0.0.0" when the firmware revision could not be read.
    QString FirmwareVersion;
    // Exactly one of "qcanyr", "qcany", "qcanf", "qcanl".
    QString Driver;
    bool HardwareTypeRead = false;
    int32_t HardwareType = 0;
    // The icon of the row; 0 (a generic device) also when the hardware type could not be read.
    int ImageIndex = 0;
    // The product number's halves; both 0 when they could not be read.
    bool ProductNumberRead = false;
    uint32_t ProductLow = 0;
    uint32_t ProductHigh = 0;
    // The channel the row was read from; it opens the device's channel later.
    int32_t Channel = 0;

    QString CardText() const { return QString::number(Card); }
    QString SerialText() const { return QString::number(Serial); }
};
