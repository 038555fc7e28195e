/*
 * Decodes 8-bit text by one rule: a byte-order mark picks UTF-16 LE, UTF-16 BE or UTF-8; otherwise
 * bytes read as UTF-8 when ScanUtf8 finds them wholly valid, else as Windows-1252 through the
 * table. The AnsiText functions decode a whole text at once. TAnsiTextDecoder keeps bytes in Held
 * between pieces, first waiting in Start mode until the mark is decided, then holding back a UTF-8
 * character or UTF-16 unit cut short at a piece's end. Encode goes the other way, into the
 * system's 8-bit encoding.
 */
#include "AnsiText.h"

#include <QStringEncoder>

#include <array>
#include <cstring>

namespace {

// Windows-1252 at 0x80 to 0x9F; the five codes it leaves out read as the C1 controls, as the
// desktop's own conversion reads them.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes 0x80 to 0x9F come from the table; every other byte maps to the code point of the same
// value, so each byte gives exactly one character.
QString FromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte >= 0x80 && byte < 0xA0 ? Windows1252High[byte - 0x80] : char16_t{byte});
    }
    return text;
}

// How far bytes are whole, valid UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF), and whether what follows is the valid start of a character that the end cuts short.
struct TUtf8Scan {
    qsizetype ValidLength = 0;
    bool CutShort = false;
};

// Example: "A", 0xE2, 0x82 gives ValidLength 1 and CutShort true, since 0xE2 starts a three-byte
// character whose present bytes are valid; "A", 0xC0 gives ValidLength 1 and CutShort false, as
// 0xC0 is no lead byte.
TUtf8Scan ScanUtf8(QByteArrayView bytes) {
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        // The lead narrows the second byte: after 0xE0 it must be 0xA0 or more (no overlong form),
        // after 0xED at most 0x9F (no surrogate), after 0xF0 at least 0x90, after 0xF4 at most
        // 0x8F (nothing above U+10FFFF); later bytes stay within 0x80 to 0xBF.
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return {i, false};
        }
        for (int k = 1; k < length; ++k) {
            // Only the bytes present are checked, so a cut-short start is one whose every byte so
            // far is valid.
            if (i + k >= size)
                return {i, true};
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return {i, false};
        }
        i += length;
    }
    return {size, false};
}

// Byte pairs become UTF-16 units without checking surrogates; an odd last byte is dropped here,
// and callers add the replacement character for it.
QString FromUtf16(QByteArrayView bytes, bool littleEndian) {
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second));
    }
    return text;
}

enum class TBom { None, Utf8, Utf16Le, Utf16Be, Undecided };

constexpr std::array<char, 3> Utf8Bom = {'\xEF', '\xBB', '\xBF'};

// Which byte-order mark the text starts with; Undecided while the bytes so far could still
// become one and more may follow.
TBom FindBom(QByteArrayView bytes, bool more) {
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return TBom::Utf16Le;
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return TBom::Utf16Be;
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), Utf8Bom.data(), 3) == 0)
        return TBom::Utf8;
    // Only a text with more to come can wait: up to two bytes of the UTF-8 mark, or a single 0xFF
    // or 0xFE, may still become a mark, and an empty view stays Undecided.
    if (more) {
        // An empty view may hold no pointer at all, which memcmp must not get.
        const bool utf8Prefix =
            bytes.size() < 3 && (bytes.isEmpty() || std::memcmp(bytes.data(), Utf8Bom.data(),
                                                                size_t(bytes.size())) == 0);
        const bool utf16Prefix = bytes.size() == 1 && (bytes[0] == '\xFF' || bytes[0] == '\xFE');
        if (utf8Prefix || utf16Prefix)
            return TBom::Undecided;
    }
    return TBom::None;
}

QString DecodeEightBit(QByteArrayView bytes) {
    const TUtf8Scan scan = ScanUtf8(bytes);
    if (scan.ValidLength == bytes.size())
        return QString::fromUtf8(bytes);
    return FromWindows1252(bytes);
}

} // namespace

// The mark counts in the parity: the 5 bytes FF FE 41 00 42 give "A" followed by U+FFFD for the
// stray last byte.
QString AnsiText::Decode(QByteArrayView bytes) {
    switch (FindBom(bytes, false)) {
    case TBom::Utf16Le:
        return FromUtf16(bytes.sliced(2), true) +
               (bytes.size() % 2 ? QString(QChar::ReplacementCharacter) : QString());
    case TBom::Utf16Be:
        return FromUtf16(bytes.sliced(2), false) +
               (bytes.size() % 2 ? QString(QChar::ReplacementCharacter) : QString());
    case TBom::Utf8:
        return QString::fromUtf8(bytes.sliced(3));
    default:
        return DecodeEightBit(bytes);
    }
}

QString AnsiText::Decode(const char *bytes, std::size_t size) {
    const QByteArrayView all(bytes, static_cast<qsizetype>(size));
    const TBom bom = FindBom(all, false);
    if (bom == TBom::Utf16Le || bom == TBom::Utf16Be) {
        qsizetype end = 2;
        // Steps over whole units after the mark until one is 00 00; for FF FE 41 00 00 00, end
        // stops at 4 and "A" is decoded. The slice keeps the mark, so the inner Decode takes the
        // UTF-16 path again.
        while (end + 1 < all.size() && (all[end] != 0 || all[end + 1] != 0))
            end += 2;
        return Decode(all.first(std::min(end, all.size())));
    }
    // Any other text ends at its first NUL byte, or spans the whole buffer when memchr finds none.
    const void *nul = std::memchr(bytes, 0, size);
    return Decode(all.first(nul ? static_cast<const char *>(nul) - bytes : all.size()));
}

QByteArray AnsiText::Encode(const QString &text) {
    // QStringEncoder::System encodes into the locale's 8-bit encoding.
    QStringEncoder encoder(QStringEncoder::System);
    return encoder.encode(text);
}

// Example: pieces 0xFF then 0xFE: the first is held while Undecided and yields empty text; the
// second fixes UTF-16 LE and drops both mark bytes.
QString TAnsiTextDecoder::Decode(QByteArrayView piece) {
    Held.append(piece);
    if (Mode == TMode::Start) {
        switch (FindBom(Held, true)) {
        case TBom::Undecided:
            return {};
        case TBom::Utf16Le:
            Mode = TMode::Utf16Le;
            Held.remove(0, 2);
            break;
        case TBom::Utf16Be:
            Mode = TMode::Utf16Be;
            Held.remove(0, 2);
            break;
        case TBom::Utf8:
            Held.remove(0, 3);
            Mode = TMode::Bytes;
            break;
        case TBom::None:
            Mode = TMode::Bytes;
            break;
        }
    }
    return DecodeBytes(false);
}

QString TAnsiTextDecoder::Finish() {
    if (Mode == TMode::Start)
        Mode = TMode::Bytes; // a text too short to hold a byte-order mark
    QString text = DecodeBytes(true);
    // Every DecodeBytes path with last set leaves Held empty, so with Mode back at Start the
    // decoder can take a new text.
    Mode = TMode::Start;
    return text;
}

QString TAnsiTextDecoder::DecodeBytes(bool last) {
    if (Mode == TMode::Utf16Le || Mode == TMode::Utf16Be) {
        // A surrogate pair split across pieces joins again in the text they are added to.
        const qsizetype whole = Held.size() / 2 * 2;
        QString text = FromUtf16(QByteArrayView(Held).first(whole), Mode == TMode::Utf16Le);
        Held.remove(0, whole);
        if (last && !Held.isEmpty()) {
            text += QChar::ReplacementCharacter;
            Held.clear();
        }
        return text;
    }
    // Three cases: all held bytes valid reads as UTF-8; a valid prefix followed by a cut-short
    // character, with more to come, decodes the prefix and keeps the rest; an invalid byte, or a
    // cut-short end at Finish, reads the whole held run as Windows-1252, valid UTF-8 before it
    // included.
    const TUtf8Scan scan = ScanUtf8(Held);
    QString text;
    if (scan.ValidLength == Held.size()) {
        text = QString::fromUtf8(Held);
        Held.clear();
    } else if (scan.CutShort && !last) {
        text = QString::fromUtf8(QByteArrayView(Held).first(scan.ValidLength));
        Held.remove(0, scan.ValidLength);
    } else {
        text = FromWindows1252(Held);
        Held.clear();
    }
    return text;
}
