/*
 * Parameterised tests pin how GetFirmwareDirectory maps a driver name to the subfolder holding a
 * card's firmware set. Each case tells fake Orbel and Tamo flash libraries which set files fit
 * card 7. It then checks the folder name returned and the exact call sequence each fake logged, so
 * probe order and the stop at the first fit are both asserted. Two more tests cover later
 * behaviour. Identity values for a card the library cannot identify stay zero, and a set file
 * planted as a pipe is skipped before the library sees it.
 */
#include "FirmwareDirectory.h"
#include "TCurrentDirectory.h"
#include "TFakeFlashLibraries.h"
#include "TPlantedFifo.h"
#include "TTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using TCalls = std::vector<std::string>;

// Card number passed to every library call; the expected call strings below embed it as 7.
constexpr int32_t Card = 7;
// The identification of card 7; distinct values show which one lands in which argument.
constexpr uint32_t IdA = 11, IdB = 22, IdC = 33;

// Set files named relative to the current directory, with backslash separators; the root one maps
// to "currentdir", the others to their folder names.
const char *const Root = "orbelflash.ini";
const char *const Morbel = "morbel\\orbelflash.ini";
const char *const Pcie = "pcie\\orbelflash.ini";
const char *const RootTamo = "tamoflash.ini";
const char *const Dune = "dune\\tamoflash.ini";
const char *const DuneV2 = "dunev2\\tamoflash.ini";

// One row of the table: the driver string, the set paths made to fit, the folder name expected and
// the full call log expected from each library. An empty log means that library must not be
// touched at all.
struct TDirectoryCase {
    const char *Name;
    std::string Driver;
    std::vector<std::string> Fitting; // match paths whose set fits card 7
    std::string Expected;
    TCalls OrbelCalls;
    TCalls TamoCalls;
};

std::ostream &operator<<(std::ostream &out, const TDirectoryCase &c) {
    return out << c.Name;
}

// SetUp gives card 7 identities in both fakes; the Orbel triple's third value is 0, matching the
// Orbel match calls that take only two ids while Tamo's take three.
class FirmwareDirectoryTest : public testing::TestWithParam<TDirectoryCase> {
protected:
    void SetUp() override {
        Orbel.Identities[Card] = {IdA, IdB, 0};
        Tamo.Identities[Card] = {IdA, IdB, IdC};
    }
    TFakeOrbelFlash Orbel;
    TFakeTamoFlash Tamo;
};

TEST_P(FirmwareDirectoryTest, TriesTheDriversSetsInOrderAndTheFirstMatchWins) {
    const TDirectoryCase &c = GetParam();
    // Each fitting path is registered in both fakes, keyed on IdA, so a match fits only when it
    // receives card 7's first identity value; which library gets asked is decided by the driver
    // alone.
    for (const std::string &path : c.Fitting) {
        Orbel.Fits(path, IdA);
        Tamo.Fits(path, IdA);
    }
    // Because the logs stop at the first fit, a case with two fitting paths, such as
    // QcanyRootBeforeMorbel, also proves the later path is never probed.
    EXPECT_EQ(GetFirmwareDirectory(Tamo, Orbel, c.Driver, Card), c.Expected);
    EXPECT_EQ(Orbel.Log.Calls(), c.OrbelCalls);
    EXPECT_EQ(Tamo.Log.Calls(), c.TamoCalls);
}

// GetEanOrbel entries carry the driver name and card; matchIniOrbel the set path and first two
// identity values; matchIni the path and all three.
const std::string GetEanOrbelQcany = R"(GetEanOrbel("qcany", 7))";
const std::string GetEanOrbelQcanyr = R"(GetEanOrbel("qcanyr", 7))";
const std::string GetEanOrbelQcanf = R"(GetEanOrbel("qcanf", 7))";
const std::string MatchRoot = R"(matchIniOrbel("orbelflash.ini", 11, 22))";
const std::string MatchMorbel = R"(matchIniOrbel("morbel\\orbelflash.ini", 11, 22))";
const std::string MatchPcie = R"(matchIniOrbel("pcie\\orbelflash.ini", 11, 22))";
const std::string GetEanTamo = "GetEan(7)";
const std::string MatchRootTamo = R"(matchIni("tamoflash.ini", 11, 22, 33))";
const std::string MatchDune = R"(matchIni("dune\\tamoflash.ini", 11, 22, 33))";
const std::string MatchDuneV2 = R"(matchIni("dunev2\\tamoflash.ini", 11, 22, 33))";

// "qcany" plus any suffix and exactly "qcanf" ask the Orbel library, exactly "qcanl" asks Tamo;
// names are case-sensitive. A path that fits but lies outside the family's folders gives "unknown"
// with every probe of that family logged, e.g. QcanyOnlyInPcie logs root then morbel. The last
// argument names each generated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Drivers, FirmwareDirectoryTest,
    testing::Values(
        // "qcany" family: root, then morbel; pcie is never looked at.
        TDirectoryCase{
            "QcanyRoot", "qcany", {Root}, "currentdir", {GetEanOrbelQcany, MatchRoot}, {}},
        TDirectoryCase{"QcanyRootBeforeMorbel",
                       "qcany",
                       {Root, Morbel},
                       "currentdir",
                       {GetEanOrbelQcany, MatchRoot},
                       {}},
        TDirectoryCase{"QcanyMorbel",
                       "qcany",
                       {Morbel},
                       "morbel",
                       {GetEanOrbelQcany, MatchRoot, MatchMorbel},
                       {}},
        TDirectoryCase{"QcanyOnlyInPcie",
                       "qcany",
                       {Pcie},
                       "unknown",
                       {GetEanOrbelQcany, MatchRoot, MatchMorbel},
                       {}},
        TDirectoryCase{"QcanyrMorbel",
                       "qcanyr",
                       {Morbel},
                       "morbel",
                       {GetEanOrbelQcanyr, MatchRoot, MatchMorbel},
                       {}},
        TDirectoryCase{
            "QcanyrRoot", "qcanyr", {Root}, "currentdir", {GetEanOrbelQcanyr, MatchRoot}, {}},
        // Only the first five characters decide the family.
        TDirectoryCase{"QcanyPrefixQualifies",
                       "qcanyz",
                       {Morbel},
                       "morbel",
                       {R"(GetEanOrbel("qcanyz", 7))", MatchRoot, MatchMorbel},
                       {}},
        // "qcanf": root, then pcie; morbel is never looked at.
        TDirectoryCase{
            "QcanfRoot", "qcanf", {Root, Pcie}, "currentdir", {GetEanOrbelQcanf, MatchRoot}, {}},
        TDirectoryCase{
            "QcanfPcie", "qcanf", {Pcie}, "pcie", {GetEanOrbelQcanf, MatchRoot, MatchPcie}, {}},
        TDirectoryCase{"QcanfNeverMorbel",
                       "qcanf",
                       {Morbel},
                       "unknown",
                       {GetEanOrbelQcanf, MatchRoot, MatchPcie},
                       {}},
        // "qcanl": root, dune, dunev2.
        TDirectoryCase{"QcanlRootBeforeDune",
                       "qcanl",
                       {RootTamo, Dune},
                       "currentdir",
                       {},
                       {GetEanTamo, MatchRootTamo}},
        TDirectoryCase{"QcanlDune",
                       "qcanl",
                       {Dune, DuneV2},
                       "dune",
                       {},
                       {GetEanTamo, MatchRootTamo, MatchDune}},
        TDirectoryCase{"QcanlDuneV2",
                       "qcanl",
                       {DuneV2},
                       "dunev2",
                       {},
                       {GetEanTamo, MatchRootTamo, MatchDune, MatchDuneV2}},
        TDirectoryCase{"QcanlNoSet",
                       "qcanl",
                       {Root, Morbel, Pcie},
                       "unknown",
                       {},
                       {GetEanTamo, MatchRootTamo, MatchDune, MatchDuneV2}},
        // Unknown drivers ask no library.
        TDirectoryCase{"UpperCaseQcany", "QCANY", {Root, RootTamo}, "unknown", {}, {}},
        TDirectoryCase{"ShorterThanQcany", "qcan", {Root, RootTamo}, "unknown", {}, {}},
        TDirectoryCase{"UpperCaseQcanl", "QCANL", {RootTamo}, "unknown", {}, {}},
        TDirectoryCase{"QcanlWithSuffix", "qcanlx", {RootTamo}, "unknown", {}, {}},
        TDirectoryCase{"QcanfWithSuffix", "qcanfx", {Root}, "unknown", {}, {}},
        TDirectoryCase{"Empty", "", {Root, RootTamo}, "unknown", {}, {}}),
    [](const testing::TestParamInfo<TDirectoryCase> &info) { return info.param.Name; });

// Card 9 is one the libraries cannot identify: they write nothing into the values.
TEST(FirmwareDirectoryIdentification, ValuesStartAtZeroForEveryDevice) {
    // Both fakes know card 7 but not card 9, so a set fitted for a first value of 0 can match only
    // when the card goes unidentified.
    TFakeOrbelFlash orbel;
    TFakeTamoFlash tamo;
    orbel.Identities[Card] = {IdA, IdB, 0};
    tamo.Identities[Card] = {IdA, IdB, IdC};
    orbel.Fits(Morbel, 0); // the unidentified device still gets a set through the zeros
    tamo.Fits(Dune, 0);

    // The four lookups share the two fakes, so the logs checked below hold all their calls: card 7
    // runs every probe of its family and ends "unknown", card 9 stops at morbel or dune.
    EXPECT_EQ(GetFirmwareDirectory(tamo, orbel, "qcany", Card), "unknown");
    EXPECT_EQ(GetFirmwareDirectory(tamo, orbel, "qcany", 9), "morbel");
    EXPECT_EQ(GetFirmwareDirectory(tamo, orbel, "qcanl", Card), "unknown");
    EXPECT_EQ(GetFirmwareDirectory(tamo, orbel, "qcanl", 9), "dune");

    // For card 9 every identity argument is 0, so the values are reset before each identification
    // rather than left over from the card 7 call.
    EXPECT_EQ(orbel.Log.Calls(),
              (TCalls{GetEanOrbelQcany, MatchRoot, MatchMorbel, R"(GetEanOrbel("qcany", 9))",
                      R"(matchIniOrbel("orbelflash.ini", 0, 0))",
                      R"(matchIniOrbel("morbel\\orbelflash.ini", 0, 0))"}));
    EXPECT_EQ(tamo.Log.Calls(), (TCalls{GetEanTamo, MatchRootTamo, MatchDune, MatchDuneV2,
                                        "GetEan(9)", R"(matchIni("tamoflash.ini", 0, 0, 0))",
                                        R"(matchIni("dune\\tamoflash.ini", 0, 0, 0))"}));
}

} // namespace

// A set file that is a pipe, or a link to one, is never handed to the library: it fits nothing
// and the next set is tried.
TEST(FirmwareDirectoryPlantedSetFile, IsSkippedBeforeTheLibraryIsAsked) {
    // Runs once with a pipe at the root set path and once with a link to a pipe there; each pass
    // has its own folder, current-directory guard and fakes.
    for (const bool behindLink : {false, true}) {
        const TTempFolder folder;
        // The guard restores the previous current directory when the pass ends, so the relative
        // set paths resolve inside the temporary folder only for this pass.
        const TCurrentDirectoryGuard back;
        TCurrentDirectory::Set(folder.Path());
        const TPlantedFifo fifo((folder.Path() / Root).string(), behindLink);
        TFakeOrbelFlash orbel;
        TFakeTamoFlash tamo;
        orbel.Identities[Card] = {IdA, IdB, 0};
        // Root is made to fit in the fake as well, so reaching morbel can only come from the pipe
        // being skipped, not from a failed match.
        orbel.Fits(Root, IdA);
        orbel.Fits(Morbel, IdA);
        EXPECT_EQ(GetFirmwareDirectory(tamo, orbel, "qcany", Card), "morbel") << behindLink;
        // No matchIniOrbel for the root path appears: the file's type is checked before the
        // library is asked.
        EXPECT_EQ(orbel.Log.Calls(), (TCalls{GetEanOrbelQcany, MatchMorbel})) << behindLink;
    }
}
