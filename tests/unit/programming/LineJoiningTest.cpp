// Joining the libraries' output pieces into log lines, from whatever the log box holds.
#include "LineJoining.h"
#include "TVectorLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One table row: the log and open-line flag before the pieces, the pieces fed in order, and the
// log and flag expected after all of them.
struct TJoinCase {
    const char *Name;
    std::vector<QString> LogBefore;
    bool LineOpenBefore;
    std::vector<QString> Pieces;
    std::vector<QString> LogAfter;
    bool LineOpenAfter;
};

// Lets gtest print a failing case by its Name instead of as raw bytes.
void PrintTo(const TJoinCase &c, std::ostream *os) {
    *os << c.Name;
}

class LineJoining : public testing::TestWithParam<TJoinCase> {};

// Every piece goes through JoinPieceIntoLog with the same lineOpen, so the flag one call leaves is
// the one the next call starts from. "NextPieceContinuesTheOpenLine" depends on that carry-over.
TEST_P(LineJoining, JoinsPiecesIntoLines) {
    const TJoinCase &c = GetParam();
    TVectorLog log;
    log.Lines = c.LogBefore;
    bool lineOpen = c.LineOpenBefore;
    for (const QString &piece : c.Pieces)
        JoinPieceIntoLog(log, piece, lineOpen);
    EXPECT_EQ(log.Lines, c.LogAfter);
    EXPECT_EQ(lineOpen, c.LineOpenAfter);
}

// An empty LogBefore together with LineOpenBefore true stands for a log emptied while a line was
// open. The text then becomes the first line, and a bare line feed leaves the log empty.
const TJoinCase Cases[] = {
    {"PiecesMakeOneLine", {}, false, {"Erasing", "...", " done\n"}, {"Erasing... done"}, false},
    {"SeveralLinesInOnePieceLeaveTheLastOpen", {}, false, {"a\nb\nc"}, {"a", "b", "c"}, true},
    {"NextPieceContinuesTheOpenLine", {}, false, {"a\nb\nc", "d\n"}, {"a", "b", "cd"}, false},
    {"LineFeedClosesTheOpenLineWithoutText", {"x"}, true, {"\n"}, {"x"}, false},
    {"LineFeedWithNoOpenLineAddsAnEmptyLine", {"x"}, false, {"\n"}, {"x", ""}, false},
    {"PieceWithoutLineFeedLeavesTheLineOpen", {"x"}, false, {"abc"}, {"x", "abc"}, true},
    {"EmptyPieceChangesNothingWhileOpen", {"x"}, true, {""}, {"x"}, true},
    {"EmptyPieceChangesNothingWhileClosed", {"x"}, false, {""}, {"x"}, false},
    {"CarriageReturnsStayInTheLines", {}, false, {"a\r\nb\r"}, {"a\r", "b\r"}, true},
    {"ClosedLineOfAnEarlierRunIsNotContinued",
     {"earlier run"},
     false,
     {"next"},
     {"earlier run", "next"},
     true},
    {"LastLineTheUserEditedIsContinued",
     {"first", "typed by the user"},
     true,
     {" more\n"},
     {"first", "typed by the user more"},
     false},
    {"EmptiedLogTakesTheTextAsItsOnlyLine", {}, true, {"x"}, {"x"}, true},
    {"EmptiedLogThenFurtherLines", {}, true, {"x\ny\n"}, {"x", "y"}, false},
    {"EmptiedLogStaysEmptyWhenTheOpenLineIsClosedWithoutText", {}, true, {"\n"}, {}, false},
};

// Each instantiated test is named after its case's Name, so every Name has to be unique and a
// valid gtest name.
INSTANTIATE_TEST_SUITE_P(Cases, LineJoining, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<TJoinCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
