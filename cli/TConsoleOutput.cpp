#include "TConsoleOutput.h"

#include "SafeText.h"

#include <QByteArray>

#include <algorithm>

#include <sys/ioctl.h>
#include <unistd.h>

TConsoleOutput::TConsoleOutput(std::FILE *stream, bool terminal)
    : Stream(stream), Terminal(terminal) {}

void TConsoleOutput::EmitRaw(const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), Stream);
    std::fflush(Stream);
}

void TConsoleOutput::Emit(const QByteArray &bytes) {
    if (bytes.isEmpty())
        return;
    const bool endsLine = bytes.contains('\n');
    if (StatusRow && endsLine) {
        ClearStatus();
        StatusRow = false;
    }
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), Stream);
    AtLineStart = bytes.endsWith('\n');
    if (Terminal) {
        FollowColumn(bytes);
        // A line that wrapped has run into the status line's row.
        if (Column >= TerminalWidth())
            StatusRow = false;
        // Text that stays on its line leaves the status line as it is.
        if (!Status.isEmpty() && !StatusRow) {
            ReserveStatusRow();
            PaintStatus();
        }
    }
    std::fflush(Stream);
}

void TConsoleOutput::FollowColumn(const QByteArray &bytes) {
    const qsizetype lineStart = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
    const QString tail = QString::fromLocal8Bit(bytes.mid(lineStart + 1));
    Column = lineStart >= 0 ? int(tail.size()) : Column + int(tail.size());
}

int TConsoleOutput::TerminalWidth() const {
    winsize size{};
    if (ioctl(fileno(Stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void TConsoleOutput::ReserveStatusRow() {
    // A line longer than the terminal is wide has wrapped: no column tells where it ends.
    if (Column >= TerminalWidth())
        return;
    QByteArray bytes("\n\x1b[A");
    if (Column > 0)
        bytes += "\x1b[" + QByteArray::number(Column) + 'C';
    EmitRaw(bytes);
    StatusRow = true;
}

void TConsoleOutput::PaintStatus() {
    if (!StatusRow)
        return;
    const QString shown = SafeText::Escaped(Status).left(TerminalWidth() - 1);
    EmitRaw("\x1b"
            "7\x1b[B\r\x1b[K" +
            shown.toLocal8Bit() +
            "\x1b"
            "8");
}

void TConsoleOutput::ClearStatus() {
    EmitRaw("\x1b"
            "7\x1b[B\r\x1b[K\x1b"
            "8");
}

void TConsoleOutput::SetStatus(const QString &text) {
    if (!Terminal || text == Status)
        return;
    Status = text;
    if (Status.isEmpty()) {
        if (StatusRow)
            ClearStatus();
        return;
    }
    if (!StatusRow)
        ReserveStatusRow();
    PaintStatus();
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
