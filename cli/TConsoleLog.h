// The progress log of a run on the console: the lines the run's line joining makes, written to
// a TConsoleOutput piece by piece as they grow. Only the last line is kept, as the joining reads
// only that one back.
#pragma once

#include "TConsoleOutput.h"
#include "TProgressLog.h"

class TConsoleLog final : public TProgressLog {
public:
    explicit TConsoleLog(TConsoleOutput &output) : Output(output) {}

    bool IsEmpty() const override { return Empty; }
    QString LastLine() const override { return Last; }
    // A line that grows is written by its new end only, while nothing else was written in
    // between; otherwise it is written whole on a line of its own.
    void ReplaceLastLine(const QString &line) override;
    void AppendLine(const QString &line) override;
    // The last line's new end, written as it comes.
    void AppendToLastLine(const QString &text) override;

private:
    TConsoleOutput &Output;
    bool Empty = true;
    QString Last;
    // TConsoleOutput::Writes() right after the log's own last write.
    unsigned long WritesAfterLast = 0;
};
