// The plan's remark and versions: what the run table and the command line's list say of each
// device before anything is touched.
#include "RunPlan.h"
#include "TCurrentDirectory.h"
#include "TRecordingView.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// A device the list offers nothing, which the run may program from the "pcie" set: the plan says
// so where the package has that set, from its folder alone.
TEST(PlanEntryOfRow, SaysWhereTheRunMayUseThePcieSet) {
    struct TCase {
        const char *Driver;
        bool PcieSet;
        TOfferedVersion Offered;
        TPlanRemark Remark;
    };
    const std::vector<TCase> cases = {
        {"qcany", true, {}, TPlanRemark::MayUsePcieSet},
        {"qcanyr", true, {}, TPlanRemark::MayUsePcieSet},
        {"qcany", false, {}, TPlanRemark::NoFirmwareListed},
        {"qcanf", true, {}, TPlanRemark::NoFirmwareListed}, // the list looks in pcie for it
        {"qcanl", true, {}, TPlanRemark::NoFirmwareListed},
        {"qcany", true, Offered("2.0.0", TVersionNumber{2, 0, 0}), TPlanRemark::None},
    };
    const TCurrentDirectoryGuard home;
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Driver) + (c.PcieSet ? " with a pcie set" : ""));
        QTemporaryDir package;
        ASSERT_TRUE(package.isValid());
        if (c.PcieSet) {
            ASSERT_TRUE(QDir(package.path()).mkdir(QStringLiteral("pcie")));
            QFile ini(package.filePath(QStringLiteral("pcie/orbelflash.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        }
        TCurrentDirectory::Set(std::filesystem::path(package.path().toStdString()));
        TCallLog events;
        TRecordingView view(events);
        view.Rows.push_back({"3", QString::fromLatin1(c.Driver), true});
        view.Rows.back().NewFirmware = c.Offered;
        const TPlanEntry entry = PlanEntryOfRow(view, 0);
        EXPECT_EQ(entry.Remark, c.Remark);
        TCurrentDirectory::Set(home.Home());
    }
    EXPECT_EQ(PlanRemarkWords(TPlanRemark::MayUsePcieSet),
              QStringLiteral("may be programmed from the pcie set"));
}

} // namespace
