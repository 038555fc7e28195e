/*
 * Tests ParseIniInteger's grammar and TIniFile's section and key lookups. ParseIniInteger yields
 * an optional 32-bit value: decimal with optional leading blanks and sign, or hex with a 0x, $ or
 * x prefix, and nothing for any other text. TIniFile is built from text or from a path; section
 * and key names match in any case and the first repeated key wins. A missing file or one planted
 * as a pipe holds no sections, so ReadInteger returns the caller's default.
 */
#include "IniInteger.h"
#include "TIniFile.h"
#include "TPlantedFifo.h"
#include "TTempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// Expected is empty for text that is not an integer.
struct TIntegerCase {
    std::string Text;
    std::optional<int32_t> Expected;
};

std::ostream &operator<<(std::ostream &out, const TIntegerCase &c) {
    return out << '"' << c.Text << '"';
}

class IniIntegerTest : public testing::TestWithParam<TIntegerCase> {};

TEST_P(IniIntegerTest, ReadsExactlyTheIntegerGrammar) {
    EXPECT_EQ(ParseIniInteger(GetParam().Text), GetParam().Expected);
}

// Leading spaces and tabs are skipped, leading zeros do not count toward overflow, and the
// accepted range is exactly that of int32.
INSTANTIATE_TEST_SUITE_P(Decimal, IniIntegerTest,
                         testing::Values(TIntegerCase{"0", 0}, TIntegerCase{"31", 31},
                                         TIntegerCase{"007", 7}, TIntegerCase{"   31", 31},
                                         TIntegerCase{"\t 31", 31}, TIntegerCase{"+31", 31},
                                         TIntegerCase{"-2", -2}, TIntegerCase{"  -2", -2},
                                         TIntegerCase{"-0", 0}, TIntegerCase{"-1", -1},
                                         TIntegerCase{"2147483647", Max32},
                                         TIntegerCase{"-2147483648", Min32},
                                         TIntegerCase{"0000000000002147483647", Max32}));

// Hex digits are taken as a 32-bit pattern read as signed, so "0xFFFFFFFF" is -1 and "0x80000000"
// is Min32. A sign then negates with wrap-around: "-0xFFFFFFFF" gives 1 and "-0x80000000" stays
// Min32.
INSTANTIATE_TEST_SUITE_P(
    Hexadecimal, IniIntegerTest,
    testing::Values(TIntegerCase{"0x1F", 31}, TIntegerCase{"0X1f", 31}, TIntegerCase{"$1F", 31},
                    TIntegerCase{"x1f", 31}, TIntegerCase{"X1F", 31}, TIntegerCase{"0x0", 0},
                    TIntegerCase{"  0x1F", 31}, TIntegerCase{"0xFFFFFFFF", -1},
                    TIntegerCase{"0x80000000", Min32}, TIntegerCase{"0x7fffffff", Max32},
                    TIntegerCase{"0xabcdef", 0xABCDEF},
                    // Leading zeros are not significant digits.
                    TIntegerCase{"0x00000000001F", 31}, TIntegerCase{"$000000000", 0},
                    TIntegerCase{"0x0FFFFFFFF", -1},
                    // A sign before the prefix applies to the 32-bit value, wrapping like
                    // 32-bit arithmetic.
                    TIntegerCase{"+0x10", 16}, TIntegerCase{"-0x10", -16}, TIntegerCase{"-$1", -1},
                    TIntegerCase{"-0xFFFFFFFF", 1}, TIntegerCase{"-0x80000000", Min32}));

// Rejected: empty or blank text, a lone sign or prefix, decimal one past either limit, nine
// significant hex digits, hex digits with no prefix, a sign after a prefix, doubled prefixes or
// signs, trailing blanks or CR, a vertical tab before the digits, and any other character.
INSTANTIATE_TEST_SUITE_P(
    NotIntegers, IniIntegerTest,
    testing::Values(TIntegerCase{"", std::nullopt}, TIntegerCase{"   ", std::nullopt},
                    TIntegerCase{"+", std::nullopt}, TIntegerCase{"-", std::nullopt},
                    TIntegerCase{"2147483648", std::nullopt},
                    TIntegerCase{"-2147483649", std::nullopt},
                    TIntegerCase{"99999999999999999999999", std::nullopt},
                    TIntegerCase{"0x", std::nullopt}, TIntegerCase{"$", std::nullopt},
                    TIntegerCase{"x", std::nullopt}, TIntegerCase{"0X", std::nullopt},
                    TIntegerCase{"0x123456789", std::nullopt}, // nine significant digits
                    TIntegerCase{"0x1G", std::nullopt}, TIntegerCase{"1F", std::nullopt},
                    TIntegerCase{"31 ", std::nullopt}, TIntegerCase{"31\r", std::nullopt},
                    TIntegerCase{"3 1", std::nullopt}, TIntegerCase{"1.5", std::nullopt},
                    TIntegerCase{"+-1", std::nullopt}, TIntegerCase{"--1", std::nullopt},
                    TIntegerCase{"- 1", std::nullopt}, TIntegerCase{"0x-1", std::nullopt},
                    TIntegerCase{"$-1", std::nullopt}, TIntegerCase{"0x 1", std::nullopt},
                    TIntegerCase{"1e3", std::nullopt}, TIntegerCase{"0b1", std::nullopt},
                    TIntegerCase{"0xx1", std::nullopt}, TIntegerCase{"$0x1", std::nullopt},
                    TIntegerCase{"three", std::nullopt}, TIntegerCase{"31;note", std::nullopt},
                    TIntegerCase{"\v31", std::nullopt}));

TEST(IniFile, MatchesSectionsAndKeysWithoutRegardToCase) {
    // FromText parses a string directly, with no file involved.
    const TIniFile ini = TIniFile::FromText("[DeFault]\nMAJORVERSION=3\nminorversion=5\n");
    EXPECT_EQ(ini.ReadInteger("default", "MajorVersion", -1), 3);
    EXPECT_EQ(ini.ReadInteger("DEFAULT", "MinorVersion", -1), 5);
    EXPECT_EQ(ini.ReadInteger("default", "BuildNumber", -1), -1);
}

TEST(IniFile, ReadsACrLfFileWithBlanksAroundNamesAndValues) {
    const TTempFolder folder;
    const auto file = folder.Path() / "tamoflash.ini";
    // Comment line, blanks inside the brackets and around names and values, and CRLF endings are
    // all trimmed, so "[ default ]" is found as "default" and "  3  " reads as 3.
    WriteTextFile(file, "; a firmware set\r\n"
                        "[ default ]\r\n"
                        "  MajorVersion =  3  \r\n"
                        "MinorVersion=5\r\n"
                        "BuildNumber=0x1F\r\n");
    const TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("default", "MajorVersion", -1), 3);
    EXPECT_EQ(ini.ReadInteger("default", "MinorVersion", -1), 5);
    EXPECT_EQ(ini.ReadInteger("default", "BuildNumber", -1), 31);
    // ReadString returns the value text unparsed, prefix included.
    EXPECT_EQ(ini.ReadString("default", "BuildNumber", ""), "0x1F");
}

TEST(IniFile, AnythingThatIsNotAnIntegerGivesTheDefault) {
    const TIniFile ini = TIniFile::FromText("Orphan=1\n"
                                            "[default]\n"
                                            "Empty=\n"
                                            "Text=three\n"
                                            "Overflow=2147483648\n"
                                            ";Commented=4\n"
                                            "NoEquals\n"
                                            "[other]\n"
                                            "Elsewhere=5\n");
    // Each key fails for a different reason: before any section, empty, not a number, overflowing,
    // commented out under either name, no '=', in another section, or absent.
    for (const char *key : {"Orphan", "Empty", "Text", "Overflow", "Commented", ";Commented",
                            "NoEquals", "Elsewhere", "Missing"})
        EXPECT_EQ(ini.ReadInteger("default", key, -1), -1) << key;
    EXPECT_EQ(ini.ReadInteger("other", "Elsewhere", -1), 5);
    // A missing section gives whatever default the caller passes, -7 here.
    EXPECT_EQ(ini.ReadInteger("missing", "Elsewhere", -7), -7);
}

TEST(IniFile, AMissingFileHoldsNothing) {
    const TTempFolder folder;
    const TIniFile ini(folder.Path() / "orbelflash.ini");
    EXPECT_EQ(ini.ReadInteger("default", "MajorVersion", -1), -1);
    // Sections is empty too, so a missing file is treated as empty rather than as an error.
    EXPECT_TRUE(ini.Sections().empty());
}

// A pipe planted at the ini, or behind a link there, holds nothing and is not waited on.
TEST(IniFile, APlantedPipeHoldsNothingAndIsNotWaitedOn) {
    // Construction is timed; under a second shows the pipe was never opened for reading, which
    // would block until a writer appeared.
    for (const bool behindLink : {false, true}) {
        const TTempFolder folder;
        const TPlantedFifo fifo((folder.Path() / "orbelflash.ini").string(), behindLink);
        const auto started = std::chrono::steady_clock::now();
        const TIniFile ini(folder.Path() / "orbelflash.ini");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1))
            << behindLink;
        EXPECT_TRUE(ini.Sections().empty());
    }
}

TEST(IniFile, TheFirstOfRepeatedKeysCounts) {
    // The repeated key and the second [Default] section both lose to the first MajorVersion.
    // MinorVersion, found only in the later section, still reads 6, so repeated sections are
    // merged.
    const TIniFile ini = TIniFile::FromText("[default]\nMajorVersion=3\nmajorversion=4\n"
                                            "[Default]\nMajorVersion=5\nMinorVersion=6\n");
    EXPECT_EQ(ini.ReadInteger("default", "MajorVersion", -1), 3);
    EXPECT_EQ(ini.ReadInteger("default", "MinorVersion", -1), 6);
}

TEST(IniFile, KeepsEverythingAfterTheFirstEqualsSign) {
    // A leading UTF-8 byte order mark does not hide the first section, and the value keeps its
    // comma, blank and second '='.
    const TIniFile ini = TIniFile::FromText("\xEF\xBB\xBF[default]\nProducts=0x30004417, 0x73=x\n");
    EXPECT_EQ(ini.ReadString("default", "Products", ""), "0x30004417, 0x73=x");
}

TEST(IniFile, ListsSectionsInFileOrder) {
    // Section names keep inner blanks and case. The middle line ends in CRLF and the last section
    // has no line end at all.
    const TIniFile ini = TIniFile::FromText("[Leaf Pro]\nname=a\n[Orbel USB]\r\n[third]");
    EXPECT_EQ(ini.Sections(), (std::vector<std::string>{"Leaf Pro", "Orbel USB", "third"}));
}

} // namespace
