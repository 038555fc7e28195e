// The progress log's line joining over any sequence of pieces, with the user emptying the log or
// typing into its last line between them. Whatever the pieces, the log holds exactly the text
// they brought: written out with a line feed after every closed line, the log after a piece is
// the log before it plus the piece. The one exception is the rule for a log the user emptied
// while its last line was open: a line feed that closes that line brings no empty line.
//
// The first input byte sets the log before the first piece (bit 0: it holds a line, bit 1: that
// line is open). Then byte 0x00 ends a piece, 0x01 empties the log, 0x02 types "u" at the end of
// the log's last line; every other byte is a Latin-1 character of the current piece.
#include "FuzzEntry.h"
#include "FuzzPieces.h"
#include "LineJoining.h"

#include <QString>

#include <vector>

namespace {

class TListLog : public TProgressLog {
public:
    std::vector<QString> Lines;

    bool IsEmpty() const override { return Lines.empty(); }
    QString LastLine() const override { return Lines.back(); }
    void ReplaceLastLine(const QString &line) override { Lines.back() = line; }
    void AppendLine(const QString &line) override { Lines.push_back(line); }
};

// What the log should hold, as text: every closed line followed by a line feed.
struct TExpectedLog {
    QString Text;
    bool Empty = true;
    bool Open = false;

    void Join(QString piece) {
        if (piece.isEmpty())
            return; // changes nothing, not even whether the line is open
        const bool endsOpen = !piece.endsWith(u'\n');
        if (Empty && Open && piece.startsWith(u'\n'))
            piece.remove(0, 1); // closes the line the user emptied away
        if (!piece.isEmpty()) {
            Text += piece;
            Empty = false;
        }
        Open = endsOpen;
    }
    void UserEmpties() {
        Text.clear();
        Empty = true;
    }
    void UserTypes(const QString &typed) {
        if (Empty)
            return;
        Text.insert(Open ? Text.size() : Text.size() - 1, typed);
    }
};

QString Written(const TListLog &log, bool lineOpen) {
    QString text;
    for (size_t i = 0; i < log.Lines.size(); ++i) {
        text += log.Lines[i];
        if (i + 1 < log.Lines.size() || !lineOpen)
            text += u'\n';
    }
    return text;
}

void Check(const TListLog &log, bool lineOpen, const TExpectedLog &expected) {
    FUZZ_CHECK(log.IsEmpty() == expected.Empty);
    FUZZ_CHECK(lineOpen == expected.Open);
    FUZZ_CHECK(Written(log, lineOpen) == expected.Text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    TListLog log;
    TExpectedLog expected;
    bool lineOpen = (data[0] & 2) != 0;
    expected.Open = lineOpen;
    if (data[0] & 1) {
        log.Lines.push_back(QStringLiteral("earlier"));
        expected.Text = QStringLiteral("earlier");
        expected.Empty = false;
        if (!lineOpen)
            expected.Text += u'\n';
    }

    const auto endPiece = [&](const QString &piece) {
        JoinPieceIntoLog(log, piece, lineOpen);
        expected.Join(piece);
        Check(log, lineOpen, expected);
    };
    const auto onAction = [&](uint8_t action) {
        if (action == 0x01) {
            log.Lines.clear();
            expected.UserEmpties();
        } else if (action == 0x02) {
            if (!log.Lines.empty())
                log.Lines.back() += u'u';
            expected.UserTypes(QStringLiteral("u"));
        }
    };
    ReadPieces(data + 1, size - 1, 0x03, endPiece, onAction);
    return 0;
}
