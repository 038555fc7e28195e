#include "TLogEcho.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <utility>

TLogEcho::TLogEcho(QTextDocument &document, std::FILE *out, QString prefix)
    : Document(document), Out(out), Prefix(std::move(prefix)) {
    // A change is written once the edit that made it is over: a replaced line is removed and
    // written again within one edit.
    connect(&Document, &QTextDocument::contentsChanged, this, [this] {
        if (Pending)
            return;
        Pending = true;
        QTimer::singleShot(0, this, [this] { Catch(); });
    });
}

void TLogEcho::Write(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), Out);
    std::fflush(Out);
}

void TLogEcho::StartLine() {
    if (LineOpen)
        Write(QStringLiteral("\n"));
    Write(Prefix);
    LineOpen = true;
}

void TLogEcho::Catch() {
    Pending = false;
    if (Document.isEmpty()) {
        // The box was cleared: whatever comes next starts afresh.
        LinesDone = 0;
        Started = false;
        Written.clear();
        return;
    }
    const int lines = Document.blockCount();
    for (int line = LinesDone; line < lines; ++line) {
        const QString text = Document.findBlockByNumber(line).text();
        if (Started && text == Written) {
            // Nothing new on this line.
        } else if (Started && LineOpen && text.startsWith(Written)) {
            Write(text.mid(Written.size())); // the line has grown
        } else {
            // A new line, or one replaced by other text: written whole on a line of its own.
            StartLine();
            Write(text);
            Started = true;
        }
        Written = text;
        if (line == lines - 1)
            break;
        if (LineOpen)
            Write(QStringLiteral("\n"));
        LineOpen = false;
        LinesDone = line + 1;
        Started = false;
        Written.clear();
    }
}

void TLogEcho::EndLine() {
    Catch();
    if (LineOpen)
        Write(QStringLiteral("\n"));
    LineOpen = false;
}
