/*
 * Turns the CAN library's channels into device rows. ReloadAndCountChannels gives the count that
 * ReadDeviceChannels walks. ReadDeviceChannel reads each channel's items through canGetChannelData
 * into fixed-size zeroed buffers, using the small helpers here, and drops the channel at the first
 * reason it makes no row. Only the device name and the firmware revision fall back to defaults.
 * The hardware type and product number only steer the exclusion and the icon.
 */
#include "ChannelReader.h"

#include "DriverToken.h"
#include "HardwareIcons.h"

#include "AnsiText.h"
#include "TCanLibrary.h"
#include "busdrv32.h"

#include <QCoreApplication>

#include <array>
#include <cstring>

namespace {

// Answers false and leaves value untouched when the library reports a non-zero status; otherwise
// the four bytes are copied in the host's byte order.
bool ReadInt(TCanLibrary &can, int32_t channel, int32_t item, int32_t &value) {
    std::array<unsigned char, 4> buffer{};
    if (can.canGetChannelData(channel, item, buffer.data(), buffer.size()) != 0)
        return false;
    std::memcpy(&value, buffer.data(), buffer.size());
    return true;
}

bool ReadEight(TCanLibrary &can, int32_t channel, int32_t item,
               std::array<unsigned char, 8> &bytes) {
    // Cleared first so that bytes the library does not write read as zero.
    bytes = {};
    return can.canGetChannelData(channel, item, bytes.data(), bytes.size()) == 0;
}

// Four bytes at offset, in host byte order: offset 0 gives the product number's low half, offset 4
// its high half.
uint32_t Half(const std::array<unsigned char, 8> &bytes, std::size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

uint16_t Word(const std::array<unsigned char, 8> &bytes, std::size_t offset) {
    uint16_t value = 0;
    std::memcpy(&value, bytes.data() + offset, 2);
    return value;
}

QString VersionText(unsigned major, unsigned minor, unsigned build) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build);
}

} // namespace

int32_t ReloadAndCountChannels(TCanLibrary &can) {
    can.canUnloadLibrary();
    can.canInitializeLibrary();
    int32_t count = 0;
    can.canGetNumberOfChannels(&count);
    return count;
}

// Only the low half decides; the high half is never compared.
bool IsExcludedProduct(uint32_t productLow) {
    return productLow == 0x30005679u || productLow == 0x30006348u;
}

std::optional<TDeviceReading> ReadDeviceChannel(TCanLibrary &can, int32_t channel) {
    TDeviceReading row;
    row.Channel = channel;

    // Only a device's first channel makes a row.
    int32_t channelOnCard = 0;
    if (!ReadInt(can, channel, ItemChannelOnCard, channelOnCard) || channelOnCard != 0)
        return std::nullopt;

    // A failed read here keeps the row: it only turns off the exclusion test and gives icon 0.
    row.HardwareTypeRead = ReadInt(can, channel, ItemHardwareType, row.HardwareType);
    std::array<unsigned char, 8> product{};
    row.ProductNumberRead = ReadEight(can, channel, ItemProductNumber, product);
    if (row.ProductNumberRead) {
        row.ProductLow = Half(product, 0);
        row.ProductHigh = Half(product, 4);
    }
    // Both reads must have succeeded for the exclusion to apply.
    if (row.HardwareTypeRead && row.ProductNumberRead && IsExcludedProduct(row.ProductLow))
        return std::nullopt;

    // The buffer may come back without a NUL, so its size goes along to DriverTokenFromName.
    std::array<char, DeviceTextSize> driverName{};
    if (can.canGetChannelData(channel, ItemDriverName, driverName.data(), driverName.size()) != 0)
        return std::nullopt;
    const std::optional<QString> driver = DriverTokenFromName(driverName.data(), driverName.size());
    if (!driver)
        return std::nullopt;
    row.Driver = *driver;

    // Both numbers are read before either result is tested; either failing drops the row.
    const bool cardRead = ReadInt(can, channel, ItemCardNumber, row.Card);
    const bool serialRead = ReadInt(can, channel, ItemSerialNumber, row.Serial);
    if (!cardRead || !serialRead)
        return std::nullopt;

    row.Caption = QCoreApplication::translate("DeviceRow", DeviceRowLayout::UnknownCaption);
    std::array<char, DeviceTextSize> name{};
    if (can.canGetChannelData(channel, ItemDeviceName, name.data(), name.size()) == 0)
        row.Caption = AnsiText::Decode(name.data(), name.size());

    std::array<unsigned char, 8> firmware{};
    // The revision's words are taken as major at byte 6, minor at byte 4 and build at byte 0, in
    // decimal; bytes 2 and 3 are not used. Words 3, 1 and 20 give "3.1.20".
    row.FirmwareVersion = ReadEight(can, channel, ItemFirmwareRevision, firmware)
                              ? VersionText(Word(firmware, 6), Word(firmware, 4), Word(firmware, 0))
                              : VersionText(0, 0, 0);

    row.ImageIndex = row.HardwareTypeRead ? HardwareTypeToImageIndex(row.HardwareType) : 0;
    return row;
}

void ReadDeviceChannels(TCanLibrary &can, int32_t count,
                        const std::function<void(const TDeviceReading &)> &addRow) {
    for (int32_t channel = 0; channel < count; ++channel)
        if (const auto reading = ReadDeviceChannel(can, channel))
            addRow(*reading);
}
