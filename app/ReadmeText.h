// Reading the instructions text (readme.txt) into lines for the Readme page.
#pragma once

#include <QIODevice>
#include <QString>
#include <QStringList>

// The one line shown when the instructions cannot be read.
QString MissingReadmeLine(const QString &fileName);

// Decodes the file's bytes in the system's 8-bit code page (a byte-order mark is not recognised
// and shows as characters). Lines end at LF or CR LF; a CR not followed by LF is dropped; a byte
// 0x1A ends the text. An input/output error ends the reading with MissingReadmeLine: the lines
// read before it stay, the line being read is lost.
QStringList ReadReadmeLines(const QString &fileName);

// The same over a device that is already open; fileName is only for the message.
QStringList ReadReadmeLines(QIODevice &device, const QString &fileName);
