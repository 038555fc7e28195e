#include "LineJoining.h"

namespace {

// Continues the open last line. A log the user has emptied gets the text as its only line;
// empty text then leaves it empty.
void ExtendLastLine(TProgressLog &log, const QString &text) {
    if (log.IsEmpty()) {
        if (!text.isEmpty())
            log.AppendLine(text);
        return;
    }
    log.ReplaceLastLine(log.LastLine() + text);
}

} // namespace

void JoinPieceIntoLog(TProgressLog &log, const QString &piece, bool &lineOpen) {
    QString buffer;
    for (const QChar ch : piece) {
        if (ch != QLatin1Char('\n')) {
            buffer += ch;
            continue;
        }
        if (lineOpen) {
            ExtendLastLine(log, buffer);
            lineOpen = false;
        } else {
            log.AppendLine(buffer);
        }
        buffer.clear();
    }
    if (buffer.isEmpty())
        return;
    if (lineOpen)
        ExtendLastLine(log, buffer);
    else
        log.AppendLine(buffer);
    lineOpen = true;
}
