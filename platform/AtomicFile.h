// Writing a file so that it is there whole or not at all. A file the program says it saved has
// reached the disk: every write and the flush are checked before the new file takes the name, and
// the folder is flushed after the rename. On any error the file that had the name stays as it
// was and nothing of the new one is left behind.
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path (or, where path is a link to a file, the file it names) with content;
// a file it replaces keeps its permissions, a new one gets 0666 less the umask. Returns why it
// failed, naming the file and the system's reason ("/x/log.txt: No space left on device"), or an
// empty text.
QString WriteFileAtomically(const QString &path, const QByteArray &content);

// Makes the folder and the folders above it that are missing. Returns the system's reason it
// cannot ("Permission denied"), or an empty text once the folder is there.
QString MakeFolder(const QString &folder);

// Moves a file that is none of the program's (malformed, planted) out of the way, to
// "<path>.unreadable" or "<path>.N.unreadable", never over another file. Returns its new name, or
// an empty text with the system's reason in error.
QString MoveAsideUnreadable(const QByteArray &path, QString &error);
