#include "TConsoleLog.h"

void TConsoleLog::ReplaceLastLine(const QString &line) {
    if (Output.Writes() == WritesAfterLast && line.startsWith(Last)) {
        Output.Write(line.mid(Last.size()));
    } else {
        Output.StartLine();
        Output.Write(line);
    }
    Last = line;
    WritesAfterLast = Output.Writes();
}

void TConsoleLog::AppendLine(const QString &line) {
    // The log's last line ends here, also when it is empty; after other output a line is begun.
    if (!Empty && Output.Writes() == WritesAfterLast)
        Output.Write(QStringLiteral("\n"));
    else
        Output.StartLine();
    Output.Write(line);
    Empty = false;
    Last = line;
    WritesAfterLast = Output.Writes();
}

void TConsoleLog::AppendToLastLine(const QString &text) {
    if (Output.Writes() == WritesAfterLast) {
        Output.Write(text);
    } else {
        Output.StartLine();
        Output.Write(Last + text);
    }
    Last += text;
    WritesAfterLast = Output.Writes();
}
