// The plan's remark and versions: what the run table and the command line's list say of each
// device before anything is touched.
#include "RunPlan.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TOfferedVersion Offered(std::string text, std::optional<TVersionNumber> number) {
    return {std::move(text), number};
}

struct TRemarkCase {
    const char *Name;
    QString Before;
    TOfferedVersion Offered;
    TPlanRemark Remark;
    QString Words;
    QString Change;
};

void PrintTo(const TRemarkCase &c, std::ostream *os) {
    *os << c.Name;
}

class PlanRemark : public testing::TestWithParam<TRemarkCase> {};

TEST_P(PlanRemark, ComparesByNumber) {
    const TRemarkCase &c = GetParam();
    EXPECT_EQ(::PlanRemark(c.Before, c.Offered), c.Remark);
    EXPECT_EQ(PlanRemarkWords(c.Remark), c.Words);
    EXPECT_EQ(FirmwareChangeText(c.Before, c.Offered), c.Change);
}

const TRemarkCase RemarkCases[] = {
    {"NewerFromAnImageShowsDecimalToo", "3.4.12", Offered("3.5.1F", TVersionNumber{3, 5, 31}),
     TPlanRemark::None, "", "3.4.12 \u2192 3.5.1F (3.5.31)"},
    // 3.5.1F is 3.5.31: the same, however each is written.
    {"SameVersionWrittenInHex", "3.5.31", Offered("3.5.1F", TVersionNumber{3, 5, 31}),
     TPlanRemark::SameVersion, "same version", "3.5.31 \u2192 3.5.1F (3.5.31)"},
    // Compared by number, not as text: 3.5.9 is older than 3.5.10.
    {"DowngradeByNumber", "3.5.10", Offered("3.5.9", TVersionNumber{3, 5, 9}),
     TPlanRemark::Downgrade, "downgrade", "3.5.10 \u2192 3.5.9"},
    {"NoFirmwareListed", "3.5.10", Offered("", std::nullopt), TPlanRemark::NoFirmwareListed,
     "no firmware listed", "3.5.10 \u2192 none"},
    {"UnreadableVersionIsOlderThanAny", "0.0.0", Offered("2.0.0", TVersionNumber{2, 0, 0}),
     TPlanRemark::None, "", "0.0.0 \u2192 2.0.0"},
    {"HexWithoutLettersStillShowsDecimal", "1.0.0", Offered("1.0.10", TVersionNumber{1, 0, 16}),
     TPlanRemark::None, "", "1.0.0 \u2192 1.0.10 (1.0.16)"},
};

INSTANTIATE_TEST_SUITE_P(Versions, PlanRemark, testing::ValuesIn(RemarkCases),
                         [](const testing::TestParamInfo<TRemarkCase> &info) {
                             return std::string(info.param.Name);
                         });

} // namespace
