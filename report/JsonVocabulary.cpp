/*
 * Turns report values into JSON objects and reads a seal back. A version becomes its text plus a
 * three-number array, or null numbers when none is known; DeviceFactsJson nests a device's
 * firmware and offered version that way. SealJson writes a sealed record as an object and an
 * unsealed one as the string "unsealed", and ReadSealJson reverses it.
 */
#include "JsonVocabulary.h"

#include <QJsonArray>

QJsonObject FormatJson(const char *name, int version) {
    return QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                       {QStringLiteral("version"), version}};
}

QJsonObject VersionJson(const QString &text, const std::optional<TVersionNumber> &number) {
    // The numbers key is written either way: null when no number is known, else [Major, Minor,
    // Build] as 64-bit integers.
    QJsonValue numbers(QJsonValue::Null);
    if (number)
        numbers = QJsonArray{QJsonValue(qint64(number->Major)), QJsonValue(qint64(number->Minor)),
                             QJsonValue(qint64(number->Build))};
    return QJsonObject{{QStringLiteral("text"), text}, {QStringLiteral("numbers"), numbers}};
}

QJsonObject DeviceVersionJson(const QString &text) {
    // The numbers come from parsing the text itself, so they are null whenever ParseDecimalVersion
    // rejects it.
    return VersionJson(text, ParseDecimalVersion(text.toStdString()));
}

QJsonValue OfferedVersionJson(const TOfferedVersion &offered) {
    // An empty offered text makes the whole value null, not an object with empty text.
    if (offered.Text.empty())
        return QJsonValue(QJsonValue::Null);
    return VersionJson(QString::fromStdString(offered.Text), offered.Number);
}

QJsonObject DeviceFactsJson(const TDeviceFacts &device) {
    return QJsonObject{{QStringLiteral("name"), device.Name},
                       {QStringLiteral("serial"), device.Serial},
                       {QStringLiteral("card"), device.Card},
                       {QStringLiteral("channel"), device.Channel},
                       {QStringLiteral("driver"), device.Driver},
                       {QStringLiteral("firmware"), DeviceVersionJson(device.Firmware)},
                       {QStringLiteral("offered"), OfferedVersionJson(device.Offered)}};
}

QJsonValue SealJson(const TSealRecord &seal) {
    if (!seal.Sealed)
        return QStringLiteral("unsealed");
    // Empty signer texts become null rather than "".
    const auto textOrNull = [](const QString &text) {
        return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    };
    return QJsonObject{{QStringLiteral("digest"), seal.Digest},
                       {QStringLiteral("files"), seal.Files},
                       {QStringLiteral("signer_fingerprint"), textOrNull(seal.Fingerprint)},
                       {QStringLiteral("signer"), textOrNull(seal.Signer)}};
}

TSealRecord ReadSealJson(const QJsonValue &value) {
    const QJsonObject seal = value.toObject();
    // Anything but an object with a string digest, the "unsealed" string included, reads back as a
    // default record; a missing or null files gives 0, and signer fields give empty text.
    if (!value.isObject() || !seal.value(QStringLiteral("digest")).isString())
        return {};
    return {true, seal.value(QStringLiteral("digest")).toString(),
            seal.value(QStringLiteral("files")).toInt(),
            seal.value(QStringLiteral("signer_fingerprint")).toString(),
            seal.value(QStringLiteral("signer")).toString()};
}
