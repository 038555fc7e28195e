// The log box of the update page (Memo1): an editable text box that holds the progress log's
// lines and shows them as a terminal would.
//
// What the log holds (Lines()): every character the joining rules put in, carriage returns
// included; the joining rules, Copy and the run's report read that. What the box shows: each
// line as a terminal shows it (ShownLine), the text after its last carriage return, up to
// ShownLineLimit characters.
//
// Pieces of output are joined into the lines at once, but the box is laid out and repainted at
// most once a frame: the changed lines go into the text box when a frame's time has passed since
// the last time, and at once on Flush() (the end of each device and of the run) and before any
// input of the user. Between frames the box keeps showing the log as of the last frame.
//
// The user may type into or empty the box at any time; a line the user edits holds what the box
// shows of it after the edit, and the log goes on from there. There is no undo history: Ctrl+Z
// cannot take the program's output away, and replaced lines cost no memory.
#pragma once

#include "TProgressLog.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <limits>

class TProgressLogBox : public QPlainTextEdit, public TProgressLog {
    Q_OBJECT
public:
    // The shortest time between two showings of new output.
    static constexpr std::chrono::milliseconds Frame{16};
    // The most characters of a line the box shows; a longer line is shown that far, with a mark
    // of how many more it holds (the log keeps them all).
    static constexpr qsizetype ShownLineLimit = 64 * 1024;

    explicit TProgressLogBox(QWidget *parent = nullptr);

    bool IsEmpty() const override;
    QString LastLine() const override;
    void ReplaceLastLine(const QString &line) override;
    void AppendLine(const QString &line) override;
    void AppendToLastLine(const QString &text) override;
    void Flush() override;

    // What the log holds, line by line.
    const QStringList &Lines() const { return LogLines; }
    // The same as one text, each line but the last followed by a line feed.
    QString Text() const;
    // New output waits for its frame.
    bool FlushPending() const { return iFirstUnshown != NoneUnshown; }
    // Empties the log as the user would.
    void Clear();

protected:
    bool event(QEvent *event) override;
    // Shift+F10 opens the context menu as the Menu key does.
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    // Copy keeps what whole lines hold, carriage returns included.
    QMimeData *createMimeDataFromSelection() const override;

private:
    static constexpr int NoneUnshown = std::numeric_limits<int>::max();

    // Lines from index line on have changed.
    void Changed(int line);
    // Puts the changed lines into the text box.
    void Show(bool scrollToEnd);
    void DocumentChanged(int position, int charsRemoved, int charsAdded);

    QStringList LogLines;
    // The first line that the box does not show as it is now, or NoneUnshown.
    int iFirstUnshown = NoneUnshown;
    // How many lines the box's text stands for (an empty box: none, or one empty line).
    int ShownCount = 0;
    // Set while the box writes its own text, so that only the user's edits are mapped back.
    bool Writing = false;
    QTimer FrameTimer;
    QElapsedTimer SinceShown;
};
