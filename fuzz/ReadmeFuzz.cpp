// The instructions text over any bytes, read through a device that hands them out in small
// pieces and may fail part way: the lines are the text split at LF (CR dropped), up to a 0x1A;
// a read error keeps the whole lines before it and ends with the missing-instructions line.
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

// The lines the rules give for the bytes the device hands out before it ends or fails.
QStringList ExpectedLines(const QByteArray &delivered, bool fails, const QString &fileName) {
    QByteArray text = delivered;
    const qsizetype end = text.indexOf('\x1A');
    const bool endMark = end >= 0;
    if (endMark)
        text.truncate(end);

    QList<QByteArray> raw = text.split('\n');
    // The text after the last LF is a line when it holds anything at all, but not when a read
    // error cut it short.
    if (raw.back().isEmpty() || (fails && !endMark))
        raw.removeLast();
    QStringList lines;
    for (QByteArray &line : raw)
        lines.append(AnsiText::Decode(line.replace("\r", "")));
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
