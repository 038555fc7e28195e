#include "TProgressLogBox.h"

#include "LineJoining.h"
#include "SafeText.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// The text a line shows in the box. Characters that the box would take for the start of a new
// paragraph (or a frame) show as the replacement character, so that each line stays one
// paragraph of the box. A line longer than the box lays out in good time ends early, with a mark
// that says how much more it holds.
QString ShownText(const QString &line) {
    QStringView view = ShownLine(line);
    const qsizetype whole = view.size();
    if (whole > TProgressLogBox::ShownLineLimit) {
        qsizetype cut = TProgressLogBox::ShownLineLimit;
        if (view[cut - 1].isHighSurrogate())
            --cut;
        view = view.first(cut);
    }
    // The bidirectional controls would show the line reversed: they show as their escapes.
    QString shown = SafeText::EscapedBidiControls(view.toString());
    for (QChar &ch : shown)
        if (ch == QChar::ParagraphSeparator || ch == QChar(0xFDD0) || ch == QChar(0xFDD1))
            ch = QChar::ReplacementCharacter;
    if (const qsizetype more = whole - view.size(); more > 0)
        shown += QCoreApplication::translate("ProgressLogBox", " … %1 more characters")
                     .arg(QLocale().toString(more));
    return shown;
}

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

TProgressLogBox::TProgressLogBox(QWidget *parent) : QPlainTextEdit(parent) {
    setUndoRedoEnabled(false);
    FrameTimer.setSingleShot(true);
    FrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FrameTimer, &QTimer::timeout, this, [this] { Show(true); });
    connect(document(), &QTextDocument::contentsChange, this, &TProgressLogBox::DocumentChanged);
    SinceShown.start();
}

bool TProgressLogBox::IsEmpty() const {
    return LogLines.isEmpty();
}

QString TProgressLogBox::LastLine() const {
    return LogLines.constLast();
}

void TProgressLogBox::ReplaceLastLine(const QString &line) {
    LogLines.last() = line;
    Changed(static_cast<int>(LogLines.size()) - 1);
}

void TProgressLogBox::AppendLine(const QString &line) {
    LogLines.append(line);
    Changed(static_cast<int>(LogLines.size()) - 1);
}

void TProgressLogBox::AppendToLastLine(const QString &text) {
    LogLines.last() += text;
    Changed(static_cast<int>(LogLines.size()) - 1);
}

void TProgressLogBox::Flush() {
    Show(true);
}

QString TProgressLogBox::Text() const {
    return LogLines.join(QLatin1Char('\n'));
}

void TProgressLogBox::Clear() {
    FrameTimer.stop();
    LogLines.clear();
    iFirstUnshown = NoneUnshown;
    {
        const QScopedValueRollback writing(Writing, true);
        clear();
    }
    ShownCount = 0;
}

void TProgressLogBox::Changed(int line) {
    iFirstUnshown = std::min(iFirstUnshown, line);
    if (FrameTimer.isActive())
        return;
    const auto wait = Frame - std::chrono::milliseconds(SinceShown.elapsed());
    FrameTimer.start(std::max(wait, std::chrono::milliseconds(0)));
}

void TProgressLogBox::Show(bool scrollToEnd) {
    FrameTimer.stop();
    if (iFirstUnshown == NoneUnshown)
        return;
    const int count = static_cast<int>(LogLines.size());
    const int from = std::min({iFirstUnshown, ShownCount, count});
    // One edit from the end of the last line still shown as it is to the end of the box.
    QTextCursor cursor(document());
    if (from > 0) {
        const QTextBlock before = document()->findBlockByNumber(from - 1);
        cursor.setPosition(before.position() + before.length() - 1);
    }
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QString text;
    for (int line = from; line < count; ++line) {
        if (line > 0)
            text += QLatin1Char('\n');
        text += ShownText(LogLines[line]);
    }
    {
        const QScopedValueRollback writing(Writing, true);
        cursor.insertText(text);
    }
    ShownCount = count;
    iFirstUnshown = NoneUnshown;
    SinceShown.restart();
    if (scrollToEnd) {
        moveCursor(QTextCursor::End);
        ensureCursorVisible();
    }
}

void TProgressLogBox::DocumentChanged(int position, int /*charsRemoved*/, int charsAdded) {
    if (Writing)
        return;
    // The user (or code acting for the user) edited the box: the lines of the blocks the edit
    // touched now hold what those blocks show.
    const QTextDocument *doc = document();
    const int blocks = doc->blockCount();
    const int last = doc->characterCount() - 1;
    const int firstBlock = doc->findBlock(std::clamp(position, 0, last)).blockNumber();
    const int endBlock = doc->findBlock(std::clamp(position + charsAdded, 0, last)).blockNumber();
    const int shown = std::min(ShownCount, static_cast<int>(LogLines.size()));
    const int oldEndBlock = endBlock - (blocks - std::max(1, ShownCount));

    int replacedFrom = std::min(firstBlock, shown);
    int replacedTo =
        ShownCount == 0 ? replacedFrom : std::clamp(oldEndBlock + 1, replacedFrom, shown);
    int editedFrom = firstBlock;
    int editedTo = doc->isEmpty() ? firstBlock : endBlock + 1;
    const int nowShown = doc->isEmpty() ? 0 : blocks;
    if (shown - (replacedTo - replacedFrom) + (editedTo - editedFrom) != nowShown ||
        replacedFrom != editedFrom) {
        // An edit reported in a way not foreseen: every shown line is read back.
        replacedFrom = editedFrom = 0;
        replacedTo = shown;
        editedTo = nowShown;
    }
    QStringList edited;
    for (QTextBlock block = doc->findBlockByNumber(editedFrom);
         block.isValid() && block.blockNumber() < editedTo; block = block.next())
        edited.append(block.text());

    LogLines.remove(replacedFrom, replacedTo - replacedFrom);
    for (qsizetype i = 0; i < edited.size(); ++i)
        LogLines.insert(replacedFrom + i, edited[i]);
    const int shift = static_cast<int>(edited.size()) - (replacedTo - replacedFrom);
    ShownCount = nowShown;
    if (iFirstUnshown != NoneUnshown)
        iFirstUnshown = iFirstUnshown >= replacedTo
                            ? iFirstUnshown + shift
                            : replacedFrom + static_cast<int>(edited.size());
}

bool TProgressLogBox::event(QEvent *event) {
    // The user acts on what the box shows, so it shows everything first.
    if (IsUserInput(event->type()))
        Show(false);
    return QPlainTextEdit::event(event);
}

void TProgressLogBox::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        // Where the Menu key's menu opens: at the cursor.
        const QPoint at = cursorRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, viewport()->mapToGlobal(at),
                               event->modifiers());
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TProgressLogBox::viewportEvent(QEvent *event) {
    if (IsUserInput(event->type()))
        Show(false);
    return QPlainTextEdit::viewportEvent(event);
}

QMimeData *TProgressLogBox::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return QPlainTextEdit::createMimeDataFromSelection();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const int current = std::min(ShownCount, iFirstUnshown);
    QStringList parts;
    for (QTextBlock block = document()->findBlock(start);
         block.isValid() && block.position() <= end; block = block.next()) {
        const int from = std::max(start, block.position()) - block.position();
        const int to = std::min(end, block.position() + block.length() - 1) - block.position();
        const int line = block.blockNumber();
        if (from == 0 && to == block.length() - 1 && line < current && line < LogLines.size())
            parts.append(LogLines[line]);
        else
            parts.append(block.text().mid(from, to - from));
    }
    auto *data = new QMimeData;
    data->setText(parts.join(QLatin1Char('\n')));
    return data;
}
