// The progress log as the programming run sees it: a list of lines of which only the last is
// ever read back. The window's log box implements it; the user may edit or empty the box at
// any time, so every call must work from whatever the box holds at that moment.
#pragma once

#include <QString>

class TProgressLog {
public:
    virtual ~TProgressLog() = default;
    virtual bool IsEmpty() const = 0;
    // The last line; only asked for while the log is not empty.
    virtual QString LastLine() const = 0;
    // Replaces the last line; only called while the log is not empty.
    virtual void ReplaceLastLine(const QString &line) = 0;
    virtual void AppendLine(const QString &line) = 0;
    // Adds text to the end of the last line; only called while the log is not empty. A log
    // whose last line grows long (carriage-return progress) adds to it in place.
    virtual void AppendToLastLine(const QString &text) { ReplaceLastLine(LastLine() + text); }
    // Puts a whole line of its own above the last line, which stays last and may go on; only
    // called while the log is not empty. A notice that comes in the middle of a line of output
    // is written so.
    virtual void InsertAboveLastLine(const QString &line) {
        const QString last = LastLine();
        ReplaceLastLine(line);
        AppendLine(last);
    }
    // Shows now whatever the log holds that it has not shown yet; called at the end of each
    // device's programming and of the run. A log that shows every change at once has nothing
    // to do.
    virtual void Flush() {}
};
