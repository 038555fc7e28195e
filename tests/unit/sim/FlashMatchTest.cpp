// The flash library stand-ins identify bench devices of their platform and match firmware sets.
#include "SimTestSupport.h"

#include "orbel_flash.h"
#include "tamo_flash.h"

namespace {

// Per the first test, GetEan finds cards 3 and 7, and GetEanOrbel finds cards 5 and 8 under their
// drivers. Flex has no hw_revision line.
const char *const MixedBench = "[Leaf]\ndriver=qcanl\ncard=3\nean=0x30006348:0x73\nhw_revision=2\n"
                               "[Pro]\ndriver=qcany\ncard=5\nean=810017000:116\nhw_revision=9\n"
                               "[Upper]\ndriver=QCanLite\ncard=7\nean=1:2\nhw_revision=4\n"
                               "[Flex]\ndriver=qcanf\ncard=8\nean=10:11\n";

using TFlashMatchTest = TSimTest;

TEST_F(TFlashMatchTest, EachLibraryIdentifiesTheDevicesOfItsPlatformByCard) {
    WriteBench(MixedBench);
    uint32_t a = 0, b = 0, c = 0;
    // GetEan returns both ean halves, and the section's hw_revision as its third output: 2 for
    // card 3, 4 for card 7.
    EXPECT_EQ(GetEan(3, &a, &b, &c), 0);
    EXPECT_EQ(a, 0x30006348u);
    EXPECT_EQ(b, 0x73u);
    EXPECT_EQ(c, 2u);
    EXPECT_EQ(GetEan(7, &a, &b, &c), 0);
    EXPECT_EQ(c, 4u);

    // GetEanOrbel looks up by driver name and card, and returns only the two ean halves.
    EXPECT_EQ(GetEanOrbel("qcany", 5, &a, &b), 0);
    EXPECT_EQ(a, 810017000u);
    EXPECT_EQ(b, 116u);
    EXPECT_EQ(GetEanOrbel("qcanf", 8, &a, &b), 0);
    EXPECT_EQ(a, 10u);

    // A card of the other platform, or of none, is unknown and leaves the outputs alone.
    a = b = c = 42;
    EXPECT_NE(GetEan(5, &a, &b, &c), 0);
    EXPECT_NE(GetEan(99, &a, &b, &c), 0);
    EXPECT_NE(GetEanOrbel("qcany", 3, &a, &b), 0);
    EXPECT_NE(GetEanOrbel("qcany", 7, &a, &b), 0);
    EXPECT_EQ(a, 42u);
    EXPECT_EQ(b, 42u);
    EXPECT_EQ(c, 42u);
    // A null output pointer makes the lookup fail.
    EXPECT_NE(GetEan(3, nullptr, &b, &c), 0);
}

// Nothing is initialised first. Each lookup reads the bench file as it is at the time, so card 3
// disappears after the rewrite.
TEST_F(TFlashMatchTest, ReadsTheBenchAgainForEveryLookUp) {
    WriteBench(MixedBench);
    uint32_t a = 0, b = 0, c = 0;
    EXPECT_EQ(GetEan(3, &a, &b, &c), 0);
    WriteBench("[Other]\ndriver=qcanl\ncard=4\n");
    EXPECT_NE(GetEan(3, &a, &b, &c), 0);
    EXPECT_EQ(GetEan(4, &a, &b, &c), 0);
}

// Ini is the whole content of the set file. Product and HwRevision are passed to the match calls,
// and the two flags give the expected outcome for each call.
struct TMatchCase {
    const char *Ini;
    uint32_t Product;
    uint32_t HwRevision;
    bool TamoFits;
    bool OrbelFits;
};

// The cases show: Products entries are hex with or without 0x; section and key names ignore case;
// commas and spaces separate entries; entries that do not parse or do not equal the product are
// passed over. 130006348 does not match. HwRevisions limits only matchIni, and an empty list there
// fits no revision. Keys in comments, in other sections or before any section do not count, and
// neither does an empty file.
const TMatchCase MatchCases[] = {
    {"[default]\nProducts=30006348\n", 0x30006348, 2, true, true},
    {"[default]\nProducts=0x30006348\n", 0x30006348, 2, true, true},
    {"[Default]\nPRODUCTS = 1, 0X3000634a ,ff\n", 0x3000634A, 2, true, true},
    {"[DEFAULT]\nproducts=1,2\n", 0x30006348, 2, false, false},
    {"[default]\nProducts=zz,30006348,\n", 0x30006348, 2, true, true},
    {"[default]\nProducts=130006348\n", 0x30006348, 2, false, false},
    {"[default]\nProducts=30006348\nHwRevisions=1, 2,3\n", 0x30006348, 2, true, true},
    {"[default]\nProducts=30006348\nHwRevisions=1,3\n", 0x30006348, 2, false, true},
    {"[default]\nProducts=30006348\nhwrevisions=\n", 0x30006348, 2, false, true},
    {"; Products=30006348\n[default]\nMajorVersion=1\n", 0x30006348, 2, false, false},
    {"[other]\nProducts=30006348\n[default]\nBuildNumber=1\n", 0x30006348, 2, false, false},
    {"Products=30006348\n", 0x30006348, 2, false, false},
    {"", 0x30006348, 2, false, false},
};

TEST_F(TFlashMatchTest, MatchesProductsAndForTheTamoPlatformHardwareRevisions) {
    // Entering the temporary folder makes the relative name set.ini resolve to the file written
    // there. A return of 0 means the set fits.
    ChangeDirectory(".");
    for (const TMatchCase &m : MatchCases) {
        WriteFile("set.ini", m.Ini);
        EXPECT_EQ(matchIni("set.ini", m.Product, 0x73, m.HwRevision) == 0, m.TamoFits) << m.Ini;
        EXPECT_EQ(matchIniOrbel("set.ini", m.Product, 0x73) == 0, m.OrbelFits) << m.Ini;
    }
}

TEST_F(TFlashMatchTest, TakesBackslashPathsRelativeToTheCurrentDirectory) {
    WriteFile("package/dune/tamoflash.ini", "[default]\nProducts=30006348\n");
    WriteFile("package/morbel/orbelflash.ini", "[default]\nProducts=30006348\n");
    ChangeDirectory("package");
    // Backslash separators are taken as directory steps from the current directory, package.
    EXPECT_EQ(matchIni("dune\\tamoflash.ini", 0x30006348, 0x73, 2), 0);
    EXPECT_EQ(matchIniOrbel("morbel\\orbelflash.ini", 0x30006348, 0x73), 0);

    // A missing file never matches.
    EXPECT_NE(matchIni("dunev2\\tamoflash.ini", 0x30006348, 0x73, 2), 0);
    EXPECT_NE(matchIniOrbel("pcie\\orbelflash.ini", 0x30006348, 0x73), 0);
    // tamoflash.ini is one level deeper than package, so it is not found there. A null path never
    // matches either.
    EXPECT_NE(matchIni("tamoflash.ini", 0x30006348, 0x73, 2), 0);
    EXPECT_NE(matchIni(nullptr, 0x30006348, 0x73, 2), 0);
}

TEST_F(TFlashMatchTest, SelectsOnlyASetThatExistsInTheCurrentDirectory) {
    WriteFile("dune/tamoflash.ini", "[default]\nProducts=1\n");
    ChangeDirectory("dune");
    // Selecting a set succeeds only if the file exists in the current directory, and a null name
    // fails.
    EXPECT_EQ(SetFilename("tamoflash.ini"), 0);
    EXPECT_NE(SetFilenameOrbel("orbelflash.ini"), 0);
    EXPECT_NE(SetFilename(nullptr), 0);
}

TEST_F(TFlashMatchTest, RestartsKnownCardsOnly) {
    WriteBench(MixedBench);
    // Each reset call restarts only cards its own lookup knows: card 5 fails on the first, card 3
    // on the second.
    EXPECT_EQ(cleanup_and_reset(3), 0);
    EXPECT_NE(cleanup_and_reset(5), 0);
    EXPECT_EQ(cleanup_and_reset_orbel("qcany", 5), 0);
    EXPECT_NE(cleanup_and_reset_orbel("qcany", 3), 0);

    register_printf_callback(Printed::Callback);
    // The restart message arrives as a single piece through the callback registered with
    // register_printf_callback.
    EXPECT_EQ(cleanup_and_reset(7), 0);
    EXPECT_EQ(Printed::Pieces(), std::vector<std::string>{"Restarting card 7\n"});
}

} // namespace
