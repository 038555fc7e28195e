// Progress text on the console: pieces of library output joined into lines by the run's rules
// and written as they arrive, carriage returns raw on a terminal and as line ends elsewhere.
#include "LineJoining.h"
#include "TConsoleLog.h"
#include "TConsoleOutput.h"
#include "TConsoleProgressLines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A console stream in memory.
class TCapture {
public:
    TCapture() : Stream(std::tmpfile(), &std::fclose) {}
    std::FILE *File() const { return Stream.get(); }
    std::string Text() const {
        std::fflush(Stream.get());
        std::rewind(Stream.get());
        std::string text;
        char buffer[256];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, Stream.get())) > 0)
            text.append(buffer, read);
        return text;
    }

private:
    std::unique_ptr<std::FILE, decltype(&std::fclose)> Stream;
};

struct TCase {
    const char *What;
    std::vector<std::string> Pieces;
    std::string OnTerminal;
    std::string Elsewhere;
};

std::ostream &operator<<(std::ostream &out, const TCase &c) {
    return out << c.What;
}

const TCase Cases[] = {
    {"pieces join into one line",
     {"Erasing", "...", " done\n"},
     "Erasing... done\n",
     "Erasing... done\n"},
    {"several lines in one piece", {"a\nb\nc", "d\n"}, "a\nb\ncd\n", "a\nb\ncd\n"},
    {"an open line is ended at the end",
     {"Writing 10%", " 20%"},
     "Writing 10% 20%\n",
     "Writing 10% 20%\n"},
    {"a lone line feed adds an empty line", {"a\n", "\n", "b\n"}, "a\n\nb\n", "a\n\nb\n"},
    {"a redrawn line",
     {"\rblock 1/3", "\rblock 2/3", "\rblock 3/3\n"},
     "\rblock 1/3\rblock 2/3\rblock 3/3\n",
     "block 1/3\nblock 2/3\nblock 3/3\n"},
    {"a \\r\\n ending", {"one\r\n", "two\r", "\n"}, "one\r\ntwo\r\n", "one\ntwo\n"},
    {"returns in a row end one line", {"x\r\r\ry\n"}, "x\r\r\ry\n", "x\ny\n"},
    {"a return at the very end", {"done\r"}, "done\r\n", "done\n"},
    {"empty pieces change nothing", {"", "a", "", "\n"}, "a\n", "a\n"},
    // A library line or a device name with escape sequences: escaped on a terminal and
    // elsewhere; the carriage returns of a redraw keep their meaning.
    {"escape sequences are escaped",
     {"\x1b]0;owned\x07", "\x1b[2J\rblock\t1\n"},
     "\\x1B]0;owned\\x07\\x1B[2J\rblock\\t1\n",
     "\\x1B]0;owned\\x07\\x1B[2J\nblock\\t1\n"},
    {"C1 controls are escaped", {"a\u009b2Jb\n"}, "a\\x9B2Jb\n", "a\\x9B2Jb\n"},
};

class ConsoleLogTable : public testing::TestWithParam<TCase> {};

std::string Render(const TCase &c, bool terminal) {
    TCapture capture;
    TConsoleOutput output(capture.File(), terminal);
    TConsoleLog log(output);
    bool lineOpen = false;
    for (const std::string &piece : c.Pieces)
        JoinPieceIntoLog(log, QString::fromStdString(piece), lineOpen);
    output.StartLine();
    return capture.Text();
}

TEST_P(ConsoleLogTable, OnATerminal) {
    EXPECT_EQ(Render(GetParam(), true), GetParam().OnTerminal) << GetParam().What;
}

TEST_P(ConsoleLogTable, InAFileOrPipe) {
    EXPECT_EQ(Render(GetParam(), false), GetParam().Elsewhere) << GetParam().What;
}

INSTANTIATE_TEST_SUITE_P(Table, ConsoleLogTable, testing::ValuesIn(Cases));

// Each piece reaches the stream when it arrives, not when its line ends.
TEST(ConsoleLog, WritesEachPieceAsItArrives) {
    TCapture capture;
    TConsoleOutput output(capture.File(), false);
    TConsoleLog log(output);
    bool lineOpen = false;
    JoinPieceIntoLog(log, QStringLiteral("Erasing flash..."), lineOpen);
    EXPECT_EQ(capture.Text(), "Erasing flash...");
    JoinPieceIntoLog(log, QStringLiteral(" done"), lineOpen);
    EXPECT_EQ(capture.Text(), "Erasing flash... done");
}

// A status line between two pieces of one log line: the status gets a line of its own and the
// log line goes on whole below it, so nothing is written into the middle of another line.
TEST(ConsoleLog, AStatusLineInsideAnOpenLogLine) {
    TCapture capture;
    TConsoleOutput output(capture.File(), true);
    TConsoleLog log(output);
    bool lineOpen = false;
    JoinPieceIntoLog(log, QStringLiteral("Writing 10%"), lineOpen);
    output.WriteLine(QStringLiteral("Restarting device 3..."));
    JoinPieceIntoLog(log, QStringLiteral(" 20%\n"), lineOpen);
    JoinPieceIntoLog(log, QStringLiteral("next\n"), lineOpen);
    output.StartLine();
    EXPECT_EQ(capture.Text(), "Writing 10%\nRestarting device 3...\nWriting 10% 20%\nnext\n");
}

TEST(ConsoleLog, KeepsTheLastLineForTheJoining) {
    TCapture capture;
    TConsoleOutput output(capture.File(), false);
    TConsoleLog log(output);
    EXPECT_TRUE(log.IsEmpty());
    bool lineOpen = false;
    JoinPieceIntoLog(log, QStringLiteral("a\nb\r"), lineOpen);
    EXPECT_FALSE(log.IsEmpty());
    EXPECT_EQ(log.LastLine(), QStringLiteral("b\r"));
    EXPECT_TRUE(lineOpen);
}

} // namespace

// The live line of a device: its own words where it is silent or timed out, never a percentage
// that looks like work or "programming failed" for a timeout.
TEST(ConsoleProgressLine, SaysWhatTheDeviceDoes) {
    struct TCase {
        const char *Name;
        TDeviceProgress Device;
        const char *Line;
    };
    const auto device = [](TDeviceStage stage, int percent, qint64 silentMs, bool timedOut,
                           const char *reason) {
        TDeviceProgress d;
        d.Stage = stage;
        d.Reading = {TProgressPhase::Erase, percent / 2, percent};
        d.SilentMs = silentMs;
        d.SilenceLimitMs = 600000;
        d.TimedOut = timedOut;
        d.Reason = QString::fromUtf8(reason);
        return d;
    };
    const std::vector<TCase> cases = {
        {"at work", device(TDeviceStage::Programming, 40, 29000, false, ""),
         "[1/2] Leaf (1007)  erasing  40%"},
        {"silent", device(TDeviceStage::Programming, 40, 30000, false, ""),
         "[1/2] Leaf (1007)  no output for 0:30 (gives up at 10:00)"},
        {"timed out",
         device(TDeviceStage::Failed, 40, 0, true, "timed out: the device's state is unknown"),
         "[1/2] Leaf (1007)  timed out: the device's state is unknown"},
        {"a status with the library's reason",
         device(TDeviceStage::Failed, 40, 0, false, "No firmware image fits card 7"),
         "[1/2] Leaf (1007)  programming failed: No firmware image fits card 7"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TConsoleProgressLines::Line(1, 2, QStringLiteral("Leaf"), QStringLiteral("1007"),
                                              c.Device)
                      .toStdString(),
                  c.Line)
            << c.Name;
}
