// Text from devices and libraries, made safe to show on a terminal or in a text file: every
// control character is written as an escape ("\x1B", "\t"), so that no device name or library
// line can move the cursor, clear the screen, retitle the terminal or hide a line. Letters of
// any language stay as they are, and so do backslashes; the JSON documents keep the exact text.
#pragma once

#include <QString>

namespace SafeText {
// Escapes every control character: C0 (tab, line feed and carriage return among them), DEL, C1
// and the bidirectional controls, which would show a line's text reversed ("gnp.exe" for
// "exe.png"). Tab, line feed and carriage return become "\t", "\n", "\r"; the bidirectional
// controls "\uHHHH"; the others "\xHH".
QString Escaped(const QString &text);
// The same, but keeps line feeds and carriage returns: lines of a log, in which the libraries
// redraw a line with carriage returns.
QString EscapedKeepingLines(const QString &text);
// U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069.
bool IsBidiControl(char16_t unit);
// Only the bidirectional controls escaped, as Escaped writes them: for a text box, which shows
// the other control characters without acting on them.
QString EscapedBidiControls(const QString &text);
} // namespace SafeText
