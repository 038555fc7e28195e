/*
 * Reads the attached devices channel by channel, pairs each with the firmware the package offers
 * it, and renders the result as JSON or as an aligned text table. ReadDeviceListing builds the
 * entries, and DeviceJson, DevicesJson, DeviceListJson and DeviceTable only format them. None of
 * these functions keeps state of its own; the libraries come in by reference. HoldsFirmwareSet
 * checks a folder on disk, apart from the listing.
 */
#include "DeviceListing.h"

#include <QCoreApplication>

#include "ChannelReader.h"
#include "JsonVocabulary.h"
#include "PackageLayout.h"
#include "SafeText.h"
#include "TCanLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <vector>

std::vector<TDeviceListEntry>
ReadDeviceListing(TCanLibrary &can, TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                  const std::function<void(const QString &)> &identifying) {
    std::vector<TDeviceListEntry> devices;
    // The count from the reload is passed to ReadDeviceChannels, so the reload has to come first.
    const int32_t count = ReloadAndCountChannels(can);
    // Each row's set is looked up as soon as the row is read, as the window's refresh does.
    ReadDeviceChannels(can, count, [&](const TDeviceReading &reading) {
        const QString device = DeviceWithSerial(reading.Caption, reading.SerialText());
        // An empty std::function is skipped, so callers that want no progress text can leave the
        // argument out.
        if (identifying)
            identifying(device);
        // Entries are appended in the order the callback reports channels, and the table and JSON
        // keep that order.
        devices.push_back({reading, ListedOffer(tamo, orbel, reading.Driver, reading.Card,
                                                reading.ProductLow, reading.ProductHigh, device)});
    });
    return devices;
}

QJsonObject DeviceJson(const TDeviceListEntry &device) {
    const TDeviceReading &reading = device.Reading;
    QJsonObject object =
        DeviceFactsJson({reading.Caption, reading.SerialText(), reading.Card, reading.Channel,
                         reading.Driver, reading.FirmwareVersion, device.Offer.Version});
    // set_folder is added beside the shared device facts; the other documents built from
    // DeviceFactsJson do not carry it.
    object.insert(QStringLiteral("set_folder"), QString::fromStdString(device.Offer.SetFolder));
    return object;
}

QJsonArray DevicesJson(const std::vector<TDeviceListEntry> &devices) {
    QJsonArray array;
    for (const TDeviceListEntry &device : devices)
        array.append(DeviceJson(device));
    return array;
}

QJsonObject DeviceListJson(const QString &package, const std::vector<TDeviceListEntry> &devices) {
    return QJsonObject{{QStringLiteral("format"),
                        FormatJson(JsonFormat::DeviceList, JsonFormat::DeviceListVersion)},
                       {QStringLiteral("package"), package},
                       {QStringLiteral("devices"), DevicesJson(devices)}};
}

QString DeviceTable(const std::vector<TDeviceListEntry> &devices, const TTableColumn &extra) {
    const bool withExtra = !extra.Header.isEmpty();
    // The eight fixed headers plus the optional extra one. Every line pushed below gets exactly
    // this many cells, which the width loop indexes without a bounds check.
    const std::size_t columns = withExtra ? 9 : 8;
    using TLine = std::vector<QString>;
    std::vector<TLine> lines;
    lines.push_back({QCoreApplication::translate("DeviceListing", "Device"),
                     QCoreApplication::translate("DeviceListing", "Serial"),
                     QCoreApplication::translate("DeviceListing", "Card"),
                     QCoreApplication::translate("DeviceListing", "Channel"),
                     QCoreApplication::translate("DeviceListing", "Driver"),
                     QCoreApplication::translate("DeviceListing", "Firmware"),
                     QCoreApplication::translate("DeviceListing", "New firmware"),
                     QCoreApplication::translate("DeviceListing", "Set folder")});
    if (withExtra)
        lines.back().push_back(extra.Header);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const TDeviceReading &r = devices[i].Reading;
        const QString offered = QString::fromStdString(devices[i].Offer.Version.Text);
        lines.push_back({r.Caption, r.SerialText(), r.CardText(), QString::number(r.Channel),
                         r.Driver, r.FirmwareVersion,
                         offered.isEmpty() ? QStringLiteral("-") : offered,
                         QString::fromStdString(devices[i].Offer.SetFolder)});
        if (withExtra)
            lines.back().push_back(extra.Cells.value(qsizetype(i)));
        // A name may hold anything a device reports: no cell reaches the terminal raw.
        for (QString &cell : lines.back())
            cell = SafeText::Escaped(cell);
    }
    // Widths are measured after escaping, so an escaped control character widens its column. For
    // example, cells "Device" and "Board A" give width 7.
    std::vector<qsizetype> widths(columns, 0);
    for (const TLine &line : lines)
        for (std::size_t c = 0; c < columns; ++c)
            widths[c] = std::max(widths[c], line[c].size());
    QString table;
    for (const TLine &line : lines) {
        QString text;
        for (std::size_t c = 0; c < columns; ++c)
            text += c + 1 < columns ? line[c].leftJustified(widths[c] + 2) : line[c];
        // An empty last cell leaves no blanks at the line's end.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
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
    // There are six candidates: each ini file at the folder's root, or the Orbel ini under two
    // subfolders and the Tamo ini under two others.
    const QStringList sets = {orbel,
                              tamo,
                              latin1(Morbel) + QLatin1Char('/') + orbel,
                              latin1(Pcie) + QLatin1Char('/') + orbel,
                              latin1(Dune) + QLatin1Char('/') + tamo,
                              latin1(DuneV2) + QLatin1Char('/') + tamo};
    // A single existing candidate is enough. isFile() is false for a directory of that name, so
    // only a regular file counts.
    return std::any_of(sets.begin(), sets.end(),
                       [&](const QString &set) { return QFileInfo(dir.filePath(set)).isFile(); });
}
