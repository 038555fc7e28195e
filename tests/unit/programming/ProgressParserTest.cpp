// Reading a device's progress from its library's output, as real libraries print it.
#include "ProgressParser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using P = TProgressPhase;

// The phase and bar percent expected after one piece; -1 means no figure has been read yet.
struct TReadingAfter {
    P Phase;
    int Percent;
};

// One captured output, split into the pieces that Feed receives. A library's writes can break
// anywhere, even inside a word or a number.
struct TParseCase {
    const char *Name;
    std::vector<QString> Pieces;
    // The reading after each piece, in order.
    std::vector<TReadingAfter> After;
};

// Lets gtest print a failing case by its name instead of by its raw bytes.
void PrintTo(const TParseCase &c, std::ostream *os) {
    *os << c.Name;
}

class ProgressParser : public testing::TestWithParam<TParseCase> {};

TEST_P(ProgressParser, ReadsEachPiece) {
    const TParseCase &c = GetParam();
    // Stops early if a case lists a different number of readings than pieces, because the loop
    // below would then index past the end of After.
    ASSERT_EQ(c.Pieces.size(), c.After.size());
    TProgressParser parser;
    for (size_t i = 0; i < c.Pieces.size(); ++i) {
        parser.Feed(c.Pieces[i]);
        // The reading is checked after every piece. Each case therefore fixes when a figure is
        // first taken, not only the final state.
        const TProgressReading reading = parser.Reading();
        EXPECT_EQ(reading.Phase, c.After[i].Phase) << "after piece " << i;
        EXPECT_EQ(reading.Percent, c.After[i].Percent) << "after piece " << i;
    }
}

// The bar weighs the phases as erase 0 to 10, write 10 to 90 and verify 90 to 100. For example,
// write 12.5 % gives 10 + 12.5 × 0.8 = 20, and verify 50 % gives 95. In the split counter, "1/20"
// is 5 % of write, which gives 14. "10/20" stays unread until the "\r" arrives, then gives 50.
const TParseCase Cases[] = {
    // The stand-in's default: erase, write in 10 % steps on one line, verify.
    {"PercentRunOnOneLine",
     {"Programming card 3 from leaf.img\n", "Erasing flash...", " done\n", "Writing", " 10%",
      " 20%", " 100%\n", "Verifying...", " ok\n", "Card 3 now runs firmware 3.5.31\n"},
     {{P::None, -1},
      {P::Erase, -1},
      {P::Erase, -1},
      {P::Write, -1},
      {P::Write, 18},
      {P::Write, 26},
      {P::Write, 90},
      {P::Verify, 90},
      {P::Verify, 90},
      {P::Verify, 90}}},
    {"PercentWithSpaceAndDecimals",
     {"erase 50 %\n", "write 12.5 %\n", "verify 100 %\n"},
     {{P::Erase, 5}, {P::Write, 20}, {P::Verify, 100}}},
    // Block counters rewritten with a carriage return; a counter is read once something
    // follows it, since "1/2" may still become "1/20".
    {"BlockCounterRewrittenWithCarriageReturns",
     {"\rWriting block 1/4", "\rWriting block 2/4", "\rWriting block 3/4", "\rWriting block 4/4",
      "\r\n"},
     {{P::Write, -1}, {P::Write, 30}, {P::Write, 50}, {P::Write, 70}, {P::Write, 90}}},
    {"CounterSplitAcrossPieces",
     {"Writing block 1", "/2", "0\r", "Writing block 1", "0/20", "\r"},
     {{P::Write, -1},
      {P::Write, -1},
      {P::Write, 14},
      {P::Write, 14},
      {P::Write, 14},
      {P::Write, 50}}},
    {"PercentSplitAcrossPieces",
     {"Erasing 4", "0", " %", "\r"},
     {{P::Erase, -1}, {P::Erase, -1}, {P::Erase, 4}, {P::Erase, 4}}},
    {"PhaseWordSplitAcrossPieces", {"Ver", "ifying 50%"}, {{P::None, -1}, {P::Verify, 95}}},
    {"CounterWithSpacesAndFollowingWords", {"WRITE: 512 / 1024 bytes\n"}, {{P::Write, 50}}},
    // Numbers before any phase cover the whole bar.
    {"NumbersWithoutAPhase", {"Progress: 3/4\n", "80%\n"}, {{P::None, 75}, {P::None, 80}}},
    // Never backwards: a lower figure, or an earlier phase named again.
    {"LowerFigureChangesNothing",
     {"Writing 60%\n", "Writing 40%\n", "Erasing 100%\n", "Writing 70%\n"},
     {{P::Write, 58}, {P::Write, 58}, {P::Write, 58}, {P::Write, 66}}},
    {"LaterPhaseWithoutNumberStartsAtItsShare",
     {"Writing 50%\n", "Verifying\n"},
     {{P::Write, 50}, {P::Verify, 90}}},
    {"TextWithNoNumbers",
     {"Erasing flash...\n", "Writing firmware\n", "Verifying... ok\n"},
     {{P::Erase, -1}, {P::Write, -1}, {P::Verify, -1}}},
    // Garbage: what is not understood changes nothing.
    {"Garbage",
     {"Writing 30%\n", "\x01\x02\xff%%%/// 101% 7/0 9/3 1234567890123% abc/def 2024/01 v2/3\n",
      "%/\r\r\r\n\n", "block12/20 x86/64 12%ile"},
     {{P::Write, 34}, {P::Write, 34}, {P::Write, 34}, {P::Write, 34}}},
    {"WordsThatOnlyContainAPhase", {"overwriting rewrite unverified 10%\n"}, {{P::None, 10}}},
    {"EmptyPieces", {"", "Writing 50%", ""}, {{P::None, -1}, {P::Write, 50}, {P::Write, 50}}},
    {"SeveralFiguresOnOneLineTakeTheLast", {"Erase 100% Write 25% Verify\n"}, {{P::Verify, 90}}},
};

INSTANTIATE_TEST_SUITE_P(Outputs, ProgressParser, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TParseCase> &info) {
                             // Each test is named by its Name field, so every Name must be unique
                             // and usable as a gtest name.
                             return std::string(info.param.Name);
                         });

// Feed returns true only when the reading moves. The header line and " block" leave it unchanged,
// and the second " 50%" repeats a figure already reached.
TEST(ProgressParserTest, FeedSaysWhenTheReadingChanged) {
    TProgressParser parser;
    EXPECT_FALSE(parser.Feed(u"Programming card 3\n"));
    EXPECT_TRUE(parser.Feed(u"Writing"));
    EXPECT_FALSE(parser.Feed(u" block"));
    EXPECT_TRUE(parser.Feed(u" 50%"));
    EXPECT_FALSE(parser.Feed(u" 50%"));
}

// Reset also drops the unfinished "half a li", so the next piece starts a fresh line. Its 3/4 then
// comes with no phase and reads as 75 of the whole bar.
TEST(ProgressParserTest, ResetStartsOverForTheNextDevice) {
    TProgressParser parser;
    parser.Feed(u"Verifying 100%\rhalf a li");
    parser.Reset();
    EXPECT_EQ(parser.Reading(), TProgressReading{});
    parser.Feed(u"ne 3/4\n");
    EXPECT_EQ(parser.Reading().Percent, 75);
}

// A library that never ends its line: the parser keeps a bounded tail and still follows it.
TEST(ProgressParserTest, EndlessLineStaysReadable) {
    TProgressParser parser;
    parser.Feed(u"Writing");
    for (int percent = 1; percent <= 100; ++percent) {
        parser.Feed(QStringLiteral(" .......... %1%").arg(percent));
        // This is integer arithmetic, so it truncates. Percent 5 gives 10 + 40 / 10 = 14, and
        // percent 1 gives 10 + 8 / 10 = 10.
        ASSERT_EQ(parser.Reading().Percent, 10 + percent * 8 / 10) << percent;
    }
    for (int dot = 0; dot < 10000; ++dot)
        parser.Feed(u".");
    // Ten thousand dots arrive with no line end. A phase and figure at the tail must still be
    // found.
    parser.Feed(u" Verifying 50%");
    EXPECT_EQ(parser.Reading(), (TProgressReading{P::Verify, 95, 50}));
}

// The words say the device's own figure; the bar weighs the phases.
TEST(ProgressParserTest, StateTextCarriesPhaseAndTheDevicesOwnPercent) {
    // The third field is the device's own figure and appears in the text. The second field is the
    // weighted bar, so write 80 % shows "80 %" while the bar stands at 74.
    EXPECT_EQ(TProgressParser::StateText({P::Write, 74, 80}), QStringLiteral("writing 80 %"));
    EXPECT_EQ(TProgressParser::StateText({P::Write, 10, -1}), QStringLiteral("writing"));
    EXPECT_EQ(TProgressParser::StateText({P::Erase, -1}), QStringLiteral("erasing"));
    EXPECT_EQ(TProgressParser::StateText({P::None, -1}), QStringLiteral("programming"));
    EXPECT_EQ(TProgressParser::StateText({P::Verify, 100, 100}), QStringLiteral("verifying 100 %"));
    struct TCase {
        const char16_t *Output;
        TProgressReading Reading;
    };
    for (const TCase &c : std::vector<TCase>{
             {u"Writing 80%", {P::Write, 74, 80}},
             {u"Writing block 3/4", {P::Write, 70, 75}},
             {u"Erasing 50%\nWriting", {P::Write, 10, -1}},     // no figure of its own yet
             {u"Writing 80%\nErasing 90%", {P::Write, 74, 80}}, // an earlier phase moves nothing
             {u"42%", {P::None, 42, 42}},
         }) {
        TProgressParser parser;
        parser.Feed(c.Output);
        // The trailing line end makes the last figure final, because a number is read only once
        // something follows it.
        parser.Feed(u"\n");
        EXPECT_EQ(parser.Reading(), c.Reading) << QString::fromUtf16(c.Output).toStdString();
    }
}

} // namespace
