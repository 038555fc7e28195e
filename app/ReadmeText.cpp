#include "ReadmeText.h"

#include "AnsiText.h"

#include <QFile>
#include <QFileInfo>

#include <array>

QString MissingReadmeLine(const QString &fileName) {
    return QStringLiteral("No instructions were found - cannot find ") + fileName;
}

QStringList ReadReadmeLines(const QString &fileName) {
    // Opening a pipe would wait for a writer, and a device or a folder holds no text: only a
    // regular file (or a link to one) is read.
    if (const QFileInfo info(fileName); info.exists() && !info.isFile())
        return {MissingReadmeLine(fileName)};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {MissingReadmeLine(fileName)};
    return ReadReadmeLines(file, fileName);
}

QStringList ReadReadmeLines(QIODevice &device, const QString &fileName) {
    QStringList lines;
    QByteArray line;
    bool lineStarted = false; // a line with only CRs in it is still a line
    std::array<char, 16384> chunk{};
    for (;;) {
        const qint64 count = device.read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (count < 0) {
            lines.append(MissingReadmeLine(fileName));
            return lines;
        }
        if (count == 0)
            break;
        for (qint64 i = 0; i < count; ++i) {
            const char byte = chunk[static_cast<std::size_t>(i)];
            if (byte == '\x1A') {
                if (lineStarted)
                    lines.append(AnsiText::Decode(line));
                return lines;
            }
            if (byte == '\n') {
                lines.append(AnsiText::Decode(line));
                line.clear();
                lineStarted = false;
                continue;
            }
            lineStarted = true;
            // A CR before LF ends the line with it; any other CR is dropped.
            if (byte != '\r')
                line.append(byte);
        }
    }
    if (lineStarted)
        lines.append(AnsiText::Decode(line));
    return lines;
}
