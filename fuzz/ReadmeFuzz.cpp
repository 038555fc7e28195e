// The instructions text over any bytes, read through a device that hands them out in small
// pieces and may fail part way: the lines are the text (after a byte-order mark, or UTF-8 when
// valid, or Windows-1252) split at LF (CR dropped), up to a 0x1A; a read error keeps the whole
// lines before it and ends with the missing-instructions line.
//
// The first input byte says how the device reads: the low six bits are the most bytes one read
// gives (plus one); with the top bit set, reading fails after as many bytes as the second byte
// says (times four). The rest is the file. An input under two bytes is the file itself, read
// in whole chunks without a failure.
#include "AnsiText.h"
#include "FuzzEntry.h"
#include "ReadmeText.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>

#include <algorithm>

namespace {

class TChunkedDevice : public QIODevice {
public:
    TChunkedDevice(QByteArray content, qint64 chunk, qint64 failAt)
        : Content(std::move(content)), Chunk(chunk), FailAt(failAt) {}

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        if (At >= FailAt)
            return -1;
        const qint64 count = std::min({maxSize, Chunk, Content.size() - At, FailAt - At});
        std::copy_n(Content.constData() + At, count, data);
        At += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    bool isSequential() const override { return true; } // read like a pipe, front to back

private:
    QByteArray Content;
    qint64 Chunk;
    qint64 FailAt; // past the end when reading never fails
    qint64 At = 0;
};

// The text of the bytes: after a UTF-16 byte-order mark their 16-bit units (an odd last byte
// is a replacement character), otherwise the one decoding of older 8-bit text.
QString TextOf(const QByteArray &bytes) {
    const bool littleEndian = bytes.startsWith("\xFF\xFE");
    if (!littleEndian && !bytes.startsWith("\xFE\xFF"))
        return AnsiText::Decode(bytes);
    QString text;
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        text += QChar(littleEndian ? char16_t(a | b << 8) : char16_t(a << 8 | b));
    }
    if (bytes.size() % 2)
        text += QChar::ReplacementCharacter;
    return text;
}

// The lines the rules give for the bytes the device hands out before it ends or fails.
QStringList ExpectedLines(const QByteArray &delivered, bool fails, const QString &fileName) {
    const bool utf16 = delivered.startsWith("\xFF\xFE") || delivered.startsWith("\xFE\xFF");
    QString text;
    qsizetype end = -1;
    if (utf16) {
        text = TextOf(delivered);
        end = text.indexOf(u'\x1A');
    } else {
        // Whether the text is UTF-8 is decided over the text up to its end mark.
        end = delivered.indexOf('\x1A');
        text = TextOf(end >= 0 ? delivered.left(end) : delivered);
        end = end >= 0 ? text.size() : -1;
    }
    const bool endMark = end >= 0;
    if (endMark)
        text.truncate(end);
    else if (fails && !utf16)
        // The cut-off line is lost, and with it the bytes of a character it cut short.
        text = TextOf(delivered.left(delivered.lastIndexOf('\n') + 1));
    else if (fails)
        text.truncate(text.lastIndexOf(u'\n') + 1);

    QStringList lines = text.split(u'\n');
    // The text after the last LF is a line when it holds anything at all, but not when a read
    // error cut it short.
    if (lines.back().isEmpty() || (fails && !endMark))
        lines.removeLast();
    for (QString &line : lines)
        line.remove(u'\r');
    if (fails && !endMark)
        lines.append(MissingReadmeLine(fileName));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto *bytes = reinterpret_cast<const char *>(data);
    qint64 chunk = 16384;
    bool fails = false;
    qint64 failAt = 0;
    if (size >= 2) {
        chunk = (data[0] & 0x3F) + 1;
        fails = (data[0] & 0x80) != 0;
        failAt = qint64{data[1]} * 4;
        bytes += 2;
        size -= 2;
    }
    const QByteArray content(bytes, static_cast<qsizetype>(size));
    failAt = fails ? std::min(failAt, content.size()) : content.size() + 1;

    const QString fileName = QStringLiteral("readme.txt");
    TChunkedDevice device(content, chunk, failAt);
    FUZZ_CHECK(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    const QStringList lines = ReadReadmeLines(device, fileName);

    FUZZ_CHECK(lines == ExpectedLines(content.left(failAt), fails, fileName));
    for (const QString &line : lines) {
        for (const QChar ch : line)
            FUZZ_CHECK(ch != u'\n' && ch != u'\r' && ch != u'\x1A');
    }
    return 0;
}
