/*
 * Tests GetNewFirmwareVersion, which reports the version of one firmware set inside a package
 * folder for a device given by its product halves. Each case lays images and ini texts into a
 * temporary package and asks for one set folder. A matching image in that folder wins and its
 * version prints in hex. Failing that, the folder's own ini gives major, minor and build in
 * decimal: tamoflash.ini for dune and dunev2, orbelflash.ini for morbel and pcie. "currentdir" and
 * "unknown" have no ini fallback, and an image that fails to read ends the lookup with an error.
 */
#include "FirmwareVersion.h"
#include "TCurrentDirectory.h"
#include "TImageReadError.h"
#include "TTempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t Low = 0x30006420;
constexpr uint32_t High = 0x73;

// A file of the package: an image, or a text.
struct TPackageFile {
    std::string Path;
    std::optional<TTestImage> Image;
    std::string Text;
};

// A different low lets a case lay an image for another device that must be passed over.
TPackageFile Image(std::string path, uint32_t major, uint32_t minor, uint32_t build,
                   uint32_t low = Low) {
    return TPackageFile{std::move(path), TTestImage{High, low, major, minor, build}, {}};
}

TPackageFile Text(std::string path, std::string text) {
    return TPackageFile{std::move(path), std::nullopt, std::move(text)};
}

// Builds a [default] section holding the three keys the ini fallback reads.
std::string Version(const std::string &major, const std::string &minor, const std::string &build) {
    return "[default]\nMajorVersion=" + major + "\nMinorVersion=" + minor +
           "\nBuildNumber=" + build + "\n";
}

void Lay(const fs::path &root, const std::vector<TPackageFile> &files) {
    for (const TPackageFile &file : files) {
        if (file.Image)
            WriteImageFile(root / file.Path, *file.Image);
        else
            WriteTextFile(root / file.Path, file.Text);
    }
}

struct TLookupCase {
    const char *Name;
    std::vector<TPackageFile> Files;
    std::string Dir;
    std::string Expected;
};

std::ostream &operator<<(std::ostream &out, const TLookupCase &c) {
    return out << c.Name;
}

class NewFirmwareVersionTest : public testing::TestWithParam<TLookupCase> {};

// An empty Expected means no version is found for that set.
TEST_P(NewFirmwareVersionTest, ShowsTheSetsVersion) {
    const TLookupCase &c = GetParam();
    const TTempFolder package;
    Lay(package.Path(), c.Files);
    EXPECT_EQ(GetNewFirmwareVersion(package.Path(), c.Dir, Low, High), c.Expected);
}

const std::string V3_5_31 = Version("3", "5", "31");

// Ini values print in decimal even when written in hex, so BuildNumber=0x1F shows "3.5.31". A -1
// in any field, including 0xFFFFFFFF, gives "", while -2 prints with its sign. A missing key or
// unparsable value also gives "".
INSTANTIATE_TEST_SUITE_P(
    Sets, NewFirmwareVersionTest,
    testing::Values(
        TLookupCase{"RootImage", {Image("a.img", 3, 5, 0x1F)}, "currentdir", "3.5.1F"},
        TLookupCase{"RootHasNoIniFallback",
                    {Text("tamoflash.ini", V3_5_31), Text("orbelflash.ini", V3_5_31),
                     Image("a.img", 1, 0, 0, Low + 1)},
                    "currentdir",
                    ""},
        TLookupCase{"RootImageOnlyFromTheRoot", {Image("dune/a.img", 1, 0, 0)}, "currentdir", ""},
        TLookupCase{"ImageBeforeIni",
                    {Image("dune/a.img", 5, 2, 0x3A), Text("dune/tamoflash.ini", V3_5_31)},
                    "dune",
                    "5.2.3A"},
        TLookupCase{"DuneIni",
                    {Image("dune/a.img", 1, 0, 0, Low + 1), Text("dune/tamoflash.ini", V3_5_31)},
                    "dune",
                    "3.5.31"},
        TLookupCase{"DuneV2Ini", {Text("dunev2/tamoflash.ini", V3_5_31)}, "dunev2", "3.5.31"},
        TLookupCase{"MorbelIni", {Text("morbel/orbelflash.ini", V3_5_31)}, "morbel", "3.5.31"},
        TLookupCase{"PcieIni", {Text("pcie/orbelflash.ini", V3_5_31)}, "pcie", "3.5.31"},
        TLookupCase{"PcieImage", {Image("pcie/b.img", 2, 7, 0x10B)}, "pcie", "2.7.10B"},
        TLookupCase{"DuneReadsOnlyTamoIni", {Text("dune/orbelflash.ini", V3_5_31)}, "dune", ""},
        TLookupCase{"PcieReadsOnlyOrbelIni", {Text("pcie/tamoflash.ini", V3_5_31)}, "pcie", ""},
        TLookupCase{"MissingFolder", {Text("dune/tamoflash.ini", V3_5_31)}, "dunev2", ""},
        TLookupCase{"NoBuildNumber",
                    {Text("dune/tamoflash.ini", "[default]\nMajorVersion=3\nMinorVersion=5\n")},
                    "dune",
                    ""},
        TLookupCase{"HexBuildNumber",
                    {Text("dune/tamoflash.ini", Version("3", "5", "0x1F"))},
                    "dune",
                    "3.5.31"},
        TLookupCase{"AllOnesBuildNumberIsMinusOne",
                    {Text("dune/tamoflash.ini", Version("3", "5", "0xFFFFFFFF"))},
                    "dune",
                    ""},
        TLookupCase{
            "MinusOneMajor", {Text("dune/tamoflash.ini", Version("-1", "5", "31"))}, "dune", ""},
        TLookupCase{"NegativeShowsItsSign",
                    {Text("dune/tamoflash.ini", Version("-2", "5", "31"))},
                    "dune",
                    "-2.5.31"},
        TLookupCase{"InvalidValue",
                    {Text("morbel/orbelflash.ini", Version("3", "5", "31x"))},
                    "morbel",
                    ""},
        TLookupCase{"CrLfIni",
                    {Text("pcie/orbelflash.ini",
                          "[Default]\r\nmajorversion=3\r\nMinorVersion=5\r\nBuildNumber=31\r\n")},
                    "pcie",
                    "3.5.31"},
        TLookupCase{"UnknownLooksInItsOwnFolder",
                    {Image("unknown/a.img", 1, 2, 3), Image("b.img", 4, 5, 6)},
                    "unknown",
                    "1.2.3"},
        TLookupCase{"UnknownHasNoIniFallback",
                    {Text("unknown/tamoflash.ini", V3_5_31),
                     Text("unknown/orbelflash.ini", V3_5_31), Image("b.img", 4, 5, 6)},
                    "unknown",
                    ""}),
    [](const testing::TestParamInfo<TLookupCase> &info) { return info.param.Name; });

// The overload without a package path reads the current directory, which the guard restores. dune
// has an image, dunev2 only an ini, and the root holds neither.
TEST(NewFirmwareVersionInCurrentDirectory, ReadsThePackageThatIsCurrent) {
    const TTempFolder package;
    Lay(package.Path(), {Image("dune/a.img", 5, 2, 0x3A), Text("dunev2/tamoflash.ini", V3_5_31)});
    const TCurrentDirectoryGuard home;
    TCurrentDirectory::Set(package.Path());
    EXPECT_EQ(GetNewFirmwareVersion("dune", Low, High), "5.2.3A");
    EXPECT_EQ(GetNewFirmwareVersion("dunev2", Low, High), "3.5.31");
    EXPECT_EQ(GetNewFirmwareVersion("currentdir", Low, High), "");
}

// Leaves 20 bytes, fewer than the 32-byte header, after the listing has already accepted the file
// by its size.
class TTruncatingReader : public TImageHeaderReader {
public:
    TImageHeader Read(const fs::path &file) const override {
        fs::resize_file(file, 20);
        return TImageHeaderReader::Read(file);
    }
};

// Although dune also holds a valid ini, the read error propagates instead of falling back to it.
TEST(NewFirmwareVersionErrors, AnImageThatCannotBeReadEndsTheLookup) {
    const TTempFolder package;
    Lay(package.Path(), {Image("dune/a.img", 5, 2, 0x3A), Text("dune/tamoflash.ini", V3_5_31)});
    EXPECT_THROW(GetNewFirmwareVersion(package.Path(), "dune", Low, High, TTruncatingReader{}),
                 TImageReadError);
}

} // namespace
