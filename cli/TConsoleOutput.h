// Progress text on a console stream (standard error), written as it arrives.
//
// Carriage returns: on a terminal they are written raw, so a line that a library redraws with
// "\r" redraws in place as it would in any terminal program. Anywhere else (a pipe, a log file)
// each carriage return ends the line as a line feed would, and the carriage return of a "\r\n"
// ending is dropped: every redraw then stays readable as a line of its own, in order, and a
// log file holds no control characters that an editor or a grep would show as garbage.
//
// Every other control character (an escape sequence in a device name or a library's line, which
// could clear the screen or retitle the terminal) is written escaped, "\x1B", everywhere.
#pragma once

#include <QString>

#include <cstdio>

class TConsoleOutput {
public:
    TConsoleOutput(std::FILE *stream, bool terminal);

    // Writes text where the last write ended.
    void Write(const QString &text);
    // Ends the current line unless the output is at the start of one.
    void StartLine();
    // A line of its own.
    void WriteLine(const QString &text);
    // Counts every write; a writer can tell whether someone else wrote since its last write.
    unsigned long Writes() const { return WriteCount; }

private:
    void Emit(const QByteArray &bytes);

    std::FILE *Stream;
    const bool Terminal;
    // Nothing written yet, or the last character written ends a line.
    bool AtLineStart = true;
    // Not on a terminal: a carriage return was read and waits for the next character, which
    // decides whether it is the first half of a "\r\n" ending.
    bool PendingReturn = false;
    unsigned long WriteCount = 0;
};
