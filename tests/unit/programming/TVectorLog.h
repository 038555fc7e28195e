// The progress log as a plain list of lines, as the window's log box would hold them.
#pragma once

#include "TProgressLog.h"

#include <QString>

#include <functional>
#include <vector>

class TVectorLog : public TProgressLog {
public:
    std::vector<QString> Lines;
    // Runs before every change (to fail a change on purpose).
    std::function<void()> OnChange;

    bool IsEmpty() const override { return Lines.empty(); }
    QString LastLine() const override { return Lines.back(); }
    void ReplaceLastLine(const QString &line) override {
        Changing();
        Lines.back() = line;
    }
    void AppendLine(const QString &line) override {
        Changing();
        Lines.push_back(line);
    }

private:
    void Changing() {
        if (OnChange)
            OnChange();
    }
};
