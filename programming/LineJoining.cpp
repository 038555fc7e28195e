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
    log.AppendToLastLine(text);
}

} // namespace

void JoinPieceIntoLog(TProgressLog &log, const QString &piece, bool &lineOpen) {
    qsizetype start = 0;
    for (qsizetype feed; (feed = piece.indexOf(QLatin1Char('\n'), start)) >= 0; start = feed + 1) {
        const QString buffer = piece.mid(start, feed - start);
        if (lineOpen) {
            ExtendLastLine(log, buffer);
            lineOpen = false;
        } else {
            log.AppendLine(buffer);
        }
    }
    const QString buffer = piece.mid(start);
    if (buffer.isEmpty())
        return;
    if (lineOpen)
        ExtendLastLine(log, buffer);
    else
        log.AppendLine(buffer);
    lineOpen = true;
}

QStringView ShownLine(QStringView line) {
    qsizetype end = line.size();
    while (end > 0 && line[end - 1] == u'\r')
        --end;
    const QStringView text = line.first(end);
    return text.sliced(text.lastIndexOf(u'\r') + 1);
}
