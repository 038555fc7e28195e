// Reading the instructions text (readme.txt) into lines for the Readme page.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

// How much of the instructions is read: a larger file shows its first lines up to here and a
// line that says the rest is not shown.
inline constexpr qsizetype ReadmeCap = qsizetype(16) << 20;

// The one line shown when the instructions cannot be read.
QString MissingReadmeLine(const QString &fileName);

// Decodes the file's text by the rule for older 8-bit text (AnsiText: a byte-order mark, else
// UTF-8 when valid, else Windows-1252). Lines end at LF or CR LF; a CR not followed by LF is
// dropped; a character 0x1A ends the text. An input/output error ends the reading with
// MissingReadmeLine: the lines read before it stay, the line being read is lost.
QStringList ReadReadmeLines(const QString &fileName);

// The same over a device that is already open; fileName is only for the message.
QStringList ReadReadmeLines(QIODevice &device, const QString &fileName);
