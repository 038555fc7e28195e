// The log box over any sequence of pieces: pieces shown in frame batches give the same lines and
// the same text as pieces shown one by one, and the box shows each line as a terminal would
// (the text after its last carriage return), with the user emptying the box or typing into its
// last line between pieces.
//
// Byte 0x00 ends a piece, 0x01 ends a frame (the batched box shows what it holds), 0x02 has the
// user empty both boxes, 0x03 has the user type "u" at the end of both; every other byte is a
// Latin-1 character of the current piece (line feeds and carriage returns included).
#include "FuzzEntry.h"
#include "FuzzPieces.h"
#include "LineJoining.h"
#include "TProgressLogBox.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {

// The boxes need an application object; it stays for the whole process.
void MakeApplication() {
    static int argc = 1;
    static char name[] = "fuzz_log_frames";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *const application = new QApplication(argc, argv);
    Q_UNUSED(application);
}

struct TLog {
    TProgressLogBox Box;
    bool LineOpen = false;

    void Join(const QString &piece) { JoinPieceIntoLog(Box, piece, LineOpen); }
    // What the user does acts on what the box shows, which it shows first.
    void UserEdits(bool empty) {
        Box.Flush();
        QTextCursor cursor(Box.document());
        if (empty) {
            cursor.select(QTextCursor::Document);
            cursor.removeSelectedText();
        } else {
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("u"));
        }
    }
};

void CheckShown(const TProgressLogBox &box) {
    QStringList blocks;
    if (!box.document()->isEmpty())
        for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next())
            blocks.append(block.text());
    QStringList shown;
    for (const QString &line : box.Lines()) {
        QString text = ShownLine(line).toString();
        text.replace(QChar::ParagraphSeparator, QChar::ReplacementCharacter);
        shown.append(text);
    }
    if (shown.size() == 1 && shown.front().isEmpty())
        shown.clear();
    FUZZ_CHECK(blocks == shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MakeApplication();
    const auto byPiece = std::make_unique<TLog>();
    const auto inBatches = std::make_unique<TLog>();
    const auto endPiece = [&](const QString &piece) {
        byPiece->Join(piece);
        byPiece->Box.Flush();
        inBatches->Join(piece);
        FUZZ_CHECK(byPiece->Box.Lines() == inBatches->Box.Lines());
        FUZZ_CHECK(byPiece->LineOpen == inBatches->LineOpen);
    };
    const auto onAction = [&](uint8_t action) {
        if (action == 0x01) {
            inBatches->Box.Flush();
            FUZZ_CHECK(inBatches->Box.toPlainText() == byPiece->Box.toPlainText());
        } else if (action == 0x02 || action == 0x03) {
            byPiece->UserEdits(action == 0x02);
            inBatches->UserEdits(action == 0x02);
            FUZZ_CHECK(byPiece->Box.Lines() == inBatches->Box.Lines());
        }
    };
    ReadPieces(data, size, 0x04, endPiece, onAction);
    inBatches->Box.Flush();
    FUZZ_CHECK(inBatches->Box.toPlainText() == byPiece->Box.toPlainText());
    CheckShown(byPiece->Box);
    CheckShown(inBatches->Box);
    return 0;
}
