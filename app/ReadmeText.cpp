#include "ReadmeText.h"

#include <QCoreApplication>

#include "AnsiText.h"
#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <array>

namespace {

// The code units the text is made of: bytes, or 16-bit units after a UTF-16 byte-order mark.
enum class TUnits { Bytes, Utf16Le, Utf16Be };

TUnits UnitsOf(const QByteArray &bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return TUnits::Utf16Le;
    if (bytes.startsWith("\xFE\xFF"))
        return TUnits::Utf16Be;
    return TUnits::Bytes;
}

// Whether the bytes so far settle the kind of units (a lone first 0xFF or 0xFE may still
// become a UTF-16 byte-order mark).
bool UnitsSettled(const QByteArray &bytes) {
    return bytes.size() >= 2 || (bytes.size() == 1 && bytes[0] != '\xFF' && bytes[0] != '\xFE');
}

// The byte position of the first (or last) unit with an ASCII code at or after byte from, or -1.
qsizetype FindUnit(const QByteArray &bytes, TUnits units, char code, bool lastOne,
                   qsizetype from = 0) {
    if (units == TUnits::Bytes)
        return lastOne ? bytes.lastIndexOf(code) : bytes.indexOf(code, from);
    qsizetype found = -1;
    for (qsizetype i = 2 + (std::max<qsizetype>(from, 2) - 2) / 2 * 2; i + 1 < bytes.size();
         i += 2) {
        const char low = units == TUnits::Utf16Le ? bytes[i] : bytes[i + 1];
        const char high = units == TUnits::Utf16Le ? bytes[i + 1] : bytes[i];
        if (low == code && high == 0) {
            found = i;
            if (!lastOne)
                break;
        }
    }
    return found;
}

} // namespace

QString MissingReadmeLine(const QString &fileName) {
    return QCoreApplication::translate("Readme", "No instructions were found - cannot find ") +
           fileName;
}

QStringList ReadReadmeLines(const QString &fileName) {
    // Opening a pipe would wait for a writer, and a device or a folder holds no text: only a
    // regular file (or a link to one) is read.
    QFile file;
    if (!RegularFile::Open(file, fileName))
        return {MissingReadmeLine(fileName)};
    return ReadReadmeLines(file, fileName);
}

QStringList ReadReadmeLines(QIODevice &device, const QString &fileName) {
    // The whole text is read before it is decoded: whether it is UTF-8 is a question about all
    // of it. Reading stops at the end mark, or at the cap: each chunk is searched once.
    QByteArray bytes;
    bool failed = false;
    bool capped = false;
    qsizetype endMark = -1;
    qsizetype searched = 0;
    std::array<char, 16384> chunk{};
    for (;;) {
        if (UnitsSettled(bytes)) {
            endMark = FindUnit(bytes, UnitsOf(bytes), '\x1A', false, searched);
            if (endMark >= 0)
                break;
            // The last byte may be the first half of a 16-bit unit.
            searched = std::max<qsizetype>(bytes.size() - 1, 0);
        }
        if (bytes.size() >= ReadmeCap) {
            char more = 0;
            capped = device.read(&more, 1) > 0;
            break;
        }
        const qint64 count =
            device.read(chunk.data(), std::min<qint64>(chunk.size(), ReadmeCap - bytes.size()));
        if (count < 0) {
            failed = true;
            break;
        }
        if (count == 0)
            break;
        bytes.append(chunk.data(), static_cast<qsizetype>(count));
    }
    const TUnits units = UnitsOf(bytes);
    if (endMark < 0)
        endMark = FindUnit(bytes, units, '\x1A', false);
    if (endMark >= 0) {
        bytes.truncate(endMark);
        failed = false; // the text ended before the error
    } else if (failed || capped) {
        // The line being read when the error (or the cap) came is lost; so is a character it cut
        // short.
        const qsizetype lastFeed = FindUnit(bytes, units, '\n', true);
        const qsizetype unit = units == TUnits::Bytes ? 1 : 2;
        bytes.truncate(lastFeed >= 0 ? lastFeed + unit : (units == TUnits::Bytes ? 0 : 2));
    }

    QStringList lines = AnsiText::Decode(bytes).split(QLatin1Char('\n'));
    // The text after the last LF is a line when it holds anything, even only a CR.
    if (lines.back().isEmpty())
        lines.removeLast();
    // A CR before LF ends the line with it; any other CR is dropped.
    for (QString &line : lines)
        line.remove(QLatin1Char('\r'));
    if (failed)
        lines.append(MissingReadmeLine(fileName));
    else if (capped)
        lines.append(QCoreApplication::translate(
                         "Readme", "The instructions go on beyond %1 MB; the rest is not shown.")
                         .arg(ReadmeCap >> 20));
    return lines;
}
