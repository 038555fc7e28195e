// Text exchanged with the device libraries is 8-bit, in the system's code page (the locale's
// 8-bit encoding); the window works with Unicode text.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace AnsiText {
// Decodes the bytes up to the first NUL, or all of them when there is none. A byte-order mark
// is not recognised: it stays as characters.
QString Decode(const char *bytes, std::size_t size);
QString Decode(const QByteArray &bytes);
QByteArray Encode(const QString &text);
} // namespace AnsiText
