// The one rule for older 8-bit text: a byte-order mark, else UTF-8 when valid, else
// Windows-1252; over whole texts, fixed-size buffers and texts that come in pieces.
#include "AnsiText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

QString U(const char8_t *text) {
    return QString::fromUtf8(reinterpret_cast<const char *>(text));
}

struct TDecodeCase {
    const char *Name;
    std::string Bytes;
    QString Text;
};

void PrintTo(const TDecodeCase &c, std::ostream *os) {
    *os << c.Name;
}

class AnsiTextDecode : public testing::TestWithParam<TDecodeCase> {};

TEST_P(AnsiTextDecode, WholeText) {
    const TDecodeCase &c = GetParam();
    EXPECT_EQ(AnsiText::Decode(QByteArrayView(c.Bytes.data(), qsizetype(c.Bytes.size()))), c.Text);
}

TEST_P(AnsiTextDecode, PieceByPieceGivesTheSameTextAtEveryCut) {
    // Every way of cutting the text in two, and byte by byte: split characters join, and
    // nothing is lost at the end.
    const TDecodeCase &c = GetParam();
    for (size_t cut = 0; cut <= c.Bytes.size(); ++cut) {
        TAnsiTextDecoder decoder;
        QString text = decoder.Decode(QByteArrayView(c.Bytes.data(), qsizetype(cut)));
        text +=
            decoder.Decode(QByteArrayView(c.Bytes.data() + cut, qsizetype(c.Bytes.size() - cut)));
        text += decoder.Finish();
        EXPECT_EQ(text, c.Text) << "cut at " << cut;
    }
    TAnsiTextDecoder decoder;
    QString text;
    for (const char byte : c.Bytes)
        text += decoder.Decode(QByteArrayView(&byte, 1));
    text += decoder.Finish();
    EXPECT_EQ(text, c.Text) << "byte by byte";
    EXPECT_FALSE(decoder.Holding());
}

const TDecodeCase Cases[] = {
    {"Empty", "", ""},
    {"Ascii", "Erasing flash... done\n", "Erasing flash... done\n"},
    {"Utf8",
     "Gr\xC3\xBC\xC3\x9F"
     "e \xE2\x82\xAC \xF0\x9F\x98\x80",
     U(u8"Grüße € 😀")},
    {"Windows1252", "Men\xFC \x80 \x85", U(u8"Menü € …")},
    {"Windows1252TrailingByte", "Caf\xE9", U(u8"Café")},
    {"Windows1252UnassignedCodesAreC1Controls", "\x81\x8D\x9F",
     QStringLiteral("\u0081\u008D\u0178")},
    {"OverlongFormIsNotUtf8", "\xC0\xAF", U(u8"À¯")},
    {"SurrogateIsNotUtf8", "\xED\xA0\x80", U(u8"í\u00A0€")},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBFone \xC3\xA9", U(u8"one é")},
    {"Utf8ByteOrderMarkOnly", "\xEF\xBB\xBF", ""},
    {"Utf16LeByteOrderMark", std::string("\xFF\xFEo\0\xAC\x20=\xD8\0\xDE", 10), U(u8"o€😀")},
    {"Utf16BeByteOrderMark", std::string("\xFE\xFF\0o\x20\xAC", 6), U(u8"o€")},
    {"Utf16OddByteAtTheEnd", std::string("\xFF\xFEo\0p", 5), QStringLiteral("o\uFFFD")},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnsiTextDecode, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TDecodeCase> &info) {
                             return std::string(info.param.Name);
                         });

TEST(AnsiTextBuffer, EndsAtTheFirstNulOrTakesTheWholeBuffer) {
    const char name[] = "Caf\xE9\0junk";
    EXPECT_EQ(AnsiText::Decode(name, sizeof name), U(u8"Café"));
    const char full[4] = {'A', 'B', 'C', '\xE9'}; // no NUL at all: every byte, the last too
    EXPECT_EQ(AnsiText::Decode(full, sizeof full), U(u8"ABCé"));
    const char utf16[] = "\xFF\xFEo\0\xE9\0\0\0x\0";
    EXPECT_EQ(AnsiText::Decode(utf16, sizeof utf16), U(u8"oé"));
}

TEST(AnsiTextStream, EachPieceIsItsOwnKindAndAHeldByteIsFinished) {
    TAnsiTextDecoder decoder;
    EXPECT_EQ(decoder.Decode("Writing \xC3"), "Writing ");
    EXPECT_TRUE(decoder.Holding());
    EXPECT_EQ(decoder.Decode("\xA9t\xC3\xA9\n"), U(u8"ét\u00E9\n"));
    EXPECT_EQ(decoder.Decode("Men\xFC\n"), U(u8"Menü\n"));
    // A character cut short and never completed reads as Windows-1252 with what follows.
    EXPECT_EQ(decoder.Decode("Caf\xE9"), "Caf");
    EXPECT_EQ(decoder.Decode(" ok\n"), U(u8"é ok\n"));
    EXPECT_EQ(decoder.Decode("\xE2\x82"), "");
    EXPECT_EQ(decoder.Finish(), U(u8"â‚"));
    EXPECT_FALSE(decoder.Holding());
}

} // namespace
