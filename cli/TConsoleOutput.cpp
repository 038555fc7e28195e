#include "TConsoleOutput.h"

#include "SafeText.h"

#include <QByteArray>

TConsoleOutput::TConsoleOutput(std::FILE *stream, bool terminal)
    : Stream(stream), Terminal(terminal) {}

void TConsoleOutput::Emit(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return;
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), Stream);
    std::fflush(Stream);
    AtLineStart = bytes.endsWith('\n');
}

void TConsoleOutput::Write(const QString &text) {
    ++WriteCount;
    // Line feeds and carriage returns are the lines' own; every other control character a
    // library or a device name brings is shown escaped, on a terminal and in a file alike.
    const QByteArray bytes = SafeText::EscapedKeepingLines(text).toLocal8Bit();
    if (Terminal) {
        Emit(bytes);
        return;
    }
    QByteArray out;
    out.reserve(bytes.size());
    bool lineStart = AtLineStart;
    for (const char ch : bytes) {
        if (PendingReturn) {
            if (ch == '\r')
                continue; // several returns in a row end one line
            PendingReturn = false;
            // A return on an empty line, or the return of "\r\n", ends no line of its own.
            if (!lineStart && ch != '\n') {
                out.append('\n');
                lineStart = true;
            }
        }
        if (ch == '\r') {
            PendingReturn = true;
            continue;
        }
        out.append(ch);
        lineStart = ch == '\n';
    }
    Emit(out);
}

void TConsoleOutput::StartLine() {
    ++WriteCount;
    PendingReturn = false;
    if (!AtLineStart)
        Emit("\n");
}

void TConsoleOutput::WriteLine(const QString &text) {
    StartLine();
    Write(text + QLatin1Char('\n'));
}
