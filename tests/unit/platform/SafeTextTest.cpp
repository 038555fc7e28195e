// Text from devices and libraries shown on a terminal or in a text file: every control character
// escaped, everything else as it came.
#include "SafeText.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

struct TCase {
    const char *Name;
    QString Text;
    QString Escaped;
    QString KeepingLines;
};

void PrintTo(const TCase &c, std::ostream *os) {
    *os << c.Name;
}

QString U(const char16_t *text) {
    return QString::fromUtf16(text);
}

const std::vector<TCase> Cases = {
    {"plain text", U(u"Velmora Orbel USB HS"), U(u"Velmora Orbel USB HS"),
     U(u"Velmora Orbel USB HS")},
    {"letters of any language and a backslash", U(u"Caf\u00e9 \u5317\u4eac C:\\fw"),
     U(u"Caf\u00e9 \u5317\u4eac C:\\fw"), U(u"Caf\u00e9 \u5317\u4eac C:\\fw")},
    // Retitles the terminal, then clears the screen.
    {"escape sequences", U(u"a\x1b]0;owned\x07\x1b[2Jb"), U(u"a\\x1B]0;owned\\x07\\x1B[2Jb"),
     U(u"a\\x1B]0;owned\\x07\\x1B[2Jb")},
    {"line ends", U(u"one\rtwo\nthree\r\n"), U(u"one\\rtwo\\nthree\\r\\n"),
     U(u"one\rtwo\nthree\r\n")},
    {"tab, NUL and DEL", U(u"a\tb") + QChar(0) + U(u"c\x7f"), U(u"a\\tb\\x00c\\x7F"),
     U(u"a\\tb\\x00c\\x7F")},
    // The single-character CSI of C1 acts like ESC [ on many terminals.
    {"C1 controls",
     U(u"\x9b"
       "2J\x85\x80\x9f\xa0"),
     U(u"\\x9B2J\\x85\\x80\\x9F\xa0"), U(u"\\x9B2J\\x85\\x80\\x9F\xa0")},
    // Each would show the rest of its line reversed or reordered.
    {"bidirectional controls", U(u"gnp.\u202Eexe\u202C \u200E\u200F\u061C\u202A\u2066\u2069"),
     U(u"gnp.\\u202Eexe\\u202C \\u200E\\u200F\\u061C\\u202A\\u2066\\u2069"),
     U(u"gnp.\\u202Eexe\\u202C \\u200E\\u200F\\u061C\\u202A\\u2066\\u2069")},
    {"empty", QString(), QString(), QString()},
};

class SafeTextCases : public testing::TestWithParam<TCase> {};

TEST_P(SafeTextCases, EscapeEveryControlCharacter) {
    const TCase &c = GetParam();
    EXPECT_EQ(SafeText::Escaped(c.Text).toStdString(), c.Escaped.toStdString());
    EXPECT_EQ(SafeText::EscapedKeepingLines(c.Text).toStdString(), c.KeepingLines.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, SafeTextCases, testing::ValuesIn(Cases));

// Whether text holds a control character other than those allowed.
bool HoldsControl(const QString &text, bool linesAllowed) {
    return std::any_of(text.begin(), text.end(), [&](QChar ch) {
        const char16_t unit = ch.unicode();
        if (linesAllowed && (unit == u'\n' || unit == u'\r'))
            return false;
        return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
    });
}

TEST(SafeText, LeavesNoControlCharacterInAnyText) {
    QString every;
    for (char16_t unit = 0; unit < 0x100; ++unit)
        every.append(QChar(unit));
    ASSERT_TRUE(HoldsControl(every, true));
    EXPECT_FALSE(HoldsControl(SafeText::Escaped(every), false));
    EXPECT_FALSE(HoldsControl(SafeText::EscapedKeepingLines(every), true));
    EXPECT_TRUE(SafeText::EscapedKeepingLines(every).contains(QLatin1String("\\x1F !\"")));
    EXPECT_TRUE(SafeText::Escaped(every).contains(QLatin1String("}~\\x7F\\x80")));
}

} // namespace
