// Text exchanged with the device libraries and read from a firmware package is 8-bit text of
// older tools: the readme, the device names and the libraries' output. The window works with
// Unicode text. One rule decodes all of it: a byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE; otherwise text that is valid UTF-8 reads as UTF-8; otherwise as Windows-1252, the
// code page such packages and devices are made with.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>

namespace AnsiText {
// A whole text; nothing at its end is lost (a character cut short there reads as Windows-1252).
QString Decode(QByteArrayView bytes);
// A text in a fixed-size buffer: up to its first NUL (a NUL unit after a UTF-16 byte-order
// mark), or all of it when there is none.
QString Decode(const char *bytes, std::size_t size);
// For the libraries, which take 8-bit text.
QByteArray Encode(const QString &text);
} // namespace AnsiText

// The same rule over a text that comes in pieces, such as a library's output: a character split
// across pieces joins. A byte-order mark is recognised at the start of the text; after that each
// piece reads as UTF-8 when it is valid UTF-8 (a character cut short at its end is held back for
// the next piece), otherwise as Windows-1252.
class TAnsiTextDecoder {
public:
    QString Decode(QByteArrayView piece);
    // The end of the text: whatever is held back is decoded; nothing is lost.
    QString Finish();
    // Bytes are held back, waiting for the rest of a character.
    bool Holding() const { return !Held.isEmpty(); }

private:
    enum class TMode { Start, Bytes, Utf16Le, Utf16Be };
    QString DecodeBytes(bool last);

    TMode Mode = TMode::Start;
    QByteArray Held;
};
