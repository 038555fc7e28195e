#include "AnsiText.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>

QString AnsiText::Decode(const char *bytes, std::size_t size) {
    const void *nul = std::memchr(bytes, 0, size);
    const auto length = nul ? static_cast<const char *>(nul) - bytes : static_cast<qsizetype>(size);
    return Decode(QByteArray(bytes, length));
}

QString AnsiText::Decode(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray AnsiText::Encode(const QString &text) {
    QStringEncoder encoder(QStringEncoder::System);
    return encoder.encode(text);
}
