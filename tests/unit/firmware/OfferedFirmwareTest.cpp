// What the package offers a device: the set the libraries match for its row, and the version
// that set holds for its product number, looked up in the package that is the current folder.
#include "OfferedFirmware.h"
#include "TCurrentDirectory.h"
#include "TFakeFlashLibraries.h"
#include "TTempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t Card = 4;
constexpr uint32_t Low = 0x30006420, High = 0x73;

struct OfferedFirmwareTest : testing::Test {
    TTempFolder Package;
    TCurrentDirectoryGuard Home;
    TFakeOrbelFlash Orbel;
    TFakeTamoFlash Tamo;
    void SetUp() override {
        TCurrentDirectory::Set(Package.Path());
        Orbel.Identities[Card] = {1, 2, 0};
        Tamo.Identities[Card] = {1, 2, 3};
    }
};

TEST_F(OfferedFirmwareTest, TheMatchedSetsFolderAndTheVersionOfItsImage) {
    WriteImageFile(Package.Path() / "dune" / "leaf.img", TTestImage{High, Low, 5, 2, 0x3A});
    Tamo.Fits("dune\\tamoflash.ini", 1);
    const TOfferedFirmware offer =
        OfferedFirmware(Tamo, Orbel, QStringLiteral("qcanl"), Card, Low, High);
    EXPECT_EQ(offer.SetFolder, "dune");
    EXPECT_EQ(offer.Version.Text, "5.2.3A");
    EXPECT_EQ(Tamo.Log.Calls().front(), "GetEan(4)");
    EXPECT_TRUE(Orbel.Log.Calls().empty());
}

TEST_F(OfferedFirmwareTest, TheDriverTokenReachesTheLibraryAsText) {
    WriteTextFile(Package.Path() / "morbel" / "orbelflash.ini",
                  "[default]\nMajorVersion=4\nMinorVersion=2\nBuildNumber=28\n");
    Orbel.Fits("morbel\\orbelflash.ini", 1);
    const TOfferedFirmware offer =
        OfferedFirmware(Tamo, Orbel, QStringLiteral("qcanyr"), Card, Low, High);
    EXPECT_EQ(offer.SetFolder, "morbel");
    EXPECT_EQ(offer.Version.Text, "4.2.28"); // no image: the ini's version, in decimal
    EXPECT_EQ(Orbel.Log.Calls().front(), R"(GetEanOrbel("qcanyr", 4))");
}

TEST_F(OfferedFirmwareTest, NoSetFitsNoVersion) {
    const TOfferedFirmware offer =
        OfferedFirmware(Tamo, Orbel, QStringLiteral("qcanf"), Card, Low, High);
    EXPECT_EQ(offer.SetFolder, "unknown");
    EXPECT_EQ(offer.Version.Text, "");
}

} // namespace
