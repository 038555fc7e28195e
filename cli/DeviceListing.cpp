#include "DeviceListing.h"

#include "ChannelReader.h"
#include "PackageLayout.h"
#include "TCanLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

std::vector<TDeviceListEntry> ReadDeviceListing(TCanLibrary &can, TTamoFlashLibrary &tamo,
                                                TOrbelFlashLibrary &orbel) {
    std::vector<TDeviceListEntry> devices;
    const int32_t count = ReloadAndCountChannels(can);
    // Each row's set is looked up as soon as the row is read, as the window's refresh does.
    ReadDeviceChannels(can, count, [&](const TDeviceReading &reading) {
        devices.push_back({reading, OfferedFirmware(tamo, orbel, reading.Driver, reading.Card,
                                                    reading.ProductLow, reading.ProductHigh)});
    });
    return devices;
}

QJsonObject DeviceJson(const TDeviceListEntry &device) {
    const TDeviceReading &reading = device.Reading;
    const QString offered = QString::fromStdString(device.Offer.Version.Text);
    // The names and types of the run report's device fields, where the two share a field.
    return QJsonObject{
        {QStringLiteral("name"), reading.Caption},
        {QStringLiteral("serial"), reading.SerialText()},
        {QStringLiteral("card"), reading.Card},
        {QStringLiteral("channel"), reading.Channel},
        {QStringLiteral("driver"), reading.Driver},
        {QStringLiteral("firmware"), reading.FirmwareVersion},
        {QStringLiteral("new_firmware"), offered.isEmpty() ? QJsonValue() : QJsonValue(offered)},
        {QStringLiteral("set_folder"), QString::fromStdString(device.Offer.SetFolder)}};
}

QJsonArray DevicesJson(const std::vector<TDeviceListEntry> &devices) {
    QJsonArray array;
    for (const TDeviceListEntry &device : devices)
        array.append(DeviceJson(device));
    return array;
}

QString DeviceTable(const std::vector<TDeviceListEntry> &devices) {
    constexpr std::size_t Columns = 8;
    using TLine = std::array<QString, Columns>;
    std::vector<TLine> lines;
    lines.push_back({QStringLiteral("Device"), QStringLiteral("Serial"), QStringLiteral("Card"),
                     QStringLiteral("Channel"), QStringLiteral("Driver"),
                     QStringLiteral("Firmware"), QStringLiteral("New firmware"),
                     QStringLiteral("Set folder")});
    for (const TDeviceListEntry &device : devices) {
        const TDeviceReading &r = device.Reading;
        const QString offered = QString::fromStdString(device.Offer.Version.Text);
        lines.push_back({r.Caption, r.SerialText(), r.CardText(), QString::number(r.Channel),
                         r.Driver, r.FirmwareVersion,
                         offered.isEmpty() ? QStringLiteral("-") : offered,
                         QString::fromStdString(device.Offer.SetFolder)});
    }
    std::array<qsizetype, Columns> widths{};
    for (const TLine &line : lines)
        for (std::size_t c = 0; c < Columns; ++c)
            widths[c] = std::max(widths[c], line[c].size());
    QString table;
    for (const TLine &line : lines) {
        QString text;
        for (std::size_t c = 0; c < Columns; ++c)
            text += c + 1 < Columns ? line[c].leftJustified(widths[c] + 2) : line[c];
        table += text + QLatin1Char('\n');
    }
    return table;
}

bool HoldsFirmwareSet(const QString &folder) {
    using namespace PackageLayout;
    const QDir dir(folder);
    const auto latin1 = [](std::string_view text) {
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    };
    const QString orbel = latin1(OrbelIni);
    const QString tamo = latin1(TamoIni);
    const QStringList sets = {orbel,
                              tamo,
                              latin1(Morbel) + QLatin1Char('/') + orbel,
                              latin1(Pcie) + QLatin1Char('/') + orbel,
                              latin1(Dune) + QLatin1Char('/') + tamo,
                              latin1(DuneV2) + QLatin1Char('/') + tamo};
    return std::any_of(sets.begin(), sets.end(),
                       [&](const QString &set) { return QFileInfo(dir.filePath(set)).isFile(); });
}
