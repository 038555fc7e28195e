// The progress parser over any output, cut into any pieces. Whatever the text:
//   - the reading stays within 0-100 %, or busy before the first number;
//   - it never goes back: neither the percentage (once read, it never becomes busy again) nor
//     the phase;
//   - how the text was cut makes no difference: fed in the input's pieces, one character at a
//     time or whole, it ends with the same reading (for lines the parser keeps whole).
//
// Byte 0x00 ends a piece; every other byte is a Latin-1 character. A line feed ends the text.
#include "FuzzEntry.h"
#include "FuzzPieces.h"
#include "ProgressParser.h"

#include <QString>
#include <QStringList>

namespace {

// Lines up to this long are never cut back, however the text comes.
constexpr qsizetype WholeLine = 256;

void CheckStep(const TProgressReading &before, const TProgressReading &after) {
    FUZZ_CHECK(after.Percent >= -1 && after.Percent <= 100);
    FUZZ_CHECK(after.Percent >= before.Percent);
    FUZZ_CHECK(after.Phase >= before.Phase);
}

bool LinesKeptWhole(const QString &text) {
    qsizetype length = 0;
    for (const QChar c : text) {
        length = (c == u'\r' || c == u'\n') ? 0 : length + 1;
        if (length >= WholeLine)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TProgressParser pieces;
    QString whole;
    ReadPieces(
        data, size, 0x01,
        [&](const QString &piece) {
            const TProgressReading before = pieces.Reading();
            const bool changed = pieces.Feed(piece);
            const TProgressReading after = pieces.Reading();
            CheckStep(before, after);
            FUZZ_CHECK(changed == (before != after));
            whole += piece;
        },
        [](uint8_t) {});
    pieces.Feed(u"\n");
    whole += u'\n';

    TProgressParser once;
    once.Feed(whole);
    TProgressParser characters;
    for (const QChar c : whole) {
        const TProgressReading before = characters.Reading();
        characters.Feed(QStringView(&c, 1));
        CheckStep(before, characters.Reading());
    }
    if (LinesKeptWhole(whole)) {
        FUZZ_CHECK(pieces.Reading() == once.Reading());
        FUZZ_CHECK(characters.Reading() == once.Reading());
    }
    return 0;
}
