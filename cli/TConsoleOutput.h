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
//
// A status line (on a terminal only): one line kept under the text, redrawn in place as it
// changes, while the text goes on above it. It sits on the row below the cursor's line, which is
// made for it once, and is drawn there with the cursor saved and restored (ESC 7, ESC 8), so that
// text that stays on its line (a carriage-return redraw) is written as it comes. Text that ends a
// line clears it first and makes the row again below the new line. It is no write of the text's
// own: Writes() does not count it.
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

    bool IsTerminal() const { return Terminal; }
    // Shows text as the status line (on a terminal; elsewhere nothing); empty text removes it.
    void SetStatus(const QString &text);

private:
    void Emit(const QByteArray &bytes);
    // Writes bytes of the program's own, which change nothing of the text's state.
    void EmitRaw(const QByteArray &bytes);
    void ReserveStatusRow();
    void PaintStatus();
    void ClearStatus();
    // Follows the cursor's column through text written to the terminal.
    void FollowColumn(const QByteArray &bytes);
    int TerminalWidth() const;

    std::FILE *Stream;
    const bool Terminal;
    // Nothing written yet, or the last character written ends a line.
    bool AtLineStart = true;
    // Not on a terminal: a carriage return was read and waits for the next character, which
    // decides whether it is the first half of a "\r\n" ending.
    bool PendingReturn = false;
    unsigned long WriteCount = 0;
    // The status line's text, and whether its row is made under the cursor's line.
    QString Status;
    bool StatusRow = false;
    // The cursor's column on its line (terminal only), counted in characters.
    int Column = 0;
};
