// Joins the flash libraries' output, which arrives in pieces that need not end at line breaks,
// into whole lines of the progress log.
#pragma once

#include "TProgressLog.h"

#include <QString>
#include <QStringView>

// Appends one piece to the log. A line feed ends a line; every other character, carriage
// return included, is kept. lineOpen says that the log's last line was left unterminated and
// continues with the next piece; it is updated for the piece after this one.
void JoinPieceIntoLog(TProgressLog &log, const QString &piece, bool &lineOpen);

// What a line shows, as a terminal shows it: a carriage return moves back to the line's start,
// so the line shows the text after its last carriage return. Carriage returns at the end show
// nothing of their own (a line that ended with CR LF shows the text before them).
QStringView ShownLine(QStringView line);
