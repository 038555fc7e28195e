// Whether a folder is a firmware package: the instructions or a set ini where the layout puts one
// make it one; anything else, planted under those names or beside them, does not.
#include "PackageFolder.h"

#include "TTempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TPackageCase {
    std::string Name;
    // Regular files and folders to lay out (a trailing slash makes a folder).
    std::vector<std::string> Entries;
    bool Package;
};

// Named by the case in a test's output.
void PrintTo(const TPackageCase &c, std::ostream *out) {
    *out << c.Name;
}

class PackageFolderTest : public ::testing::TestWithParam<TPackageCase> {};

TEST_P(PackageFolderTest, TellsAPackageFromAnyOtherFolder) {
    const TPackageCase &c = GetParam();
    TTempFolder folder;
    for (const std::string &entry : c.Entries) {
        const fs::path path = folder.Path() / entry;
        if (entry.back() == '/') {
            fs::create_directories(path);
        } else {
            fs::create_directories(path.parent_path());
            WriteTextFile(path, "[x]\n");
        }
    }
    EXPECT_EQ(PackageLayout::IsFirmwarePackage(folder.Path()), c.Package);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PackageFolderTest,
    ::testing::Values(
        TPackageCase{"Empty", {}, false}, TPackageCase{"ReadmeOnly", {"readme.txt"}, true},
        TPackageCase{"RootOrbelSet", {"orbelflash.ini"}, true},
        TPackageCase{"RootTamoSet", {"tamoflash.ini"}, true},
        TPackageCase{"MorbelSet", {"morbel/orbelflash.ini"}, true},
        TPackageCase{"PcieSet", {"pcie/orbelflash.ini"}, true},
        TPackageCase{"DuneSet", {"dune/tamoflash.ini"}, true},
        TPackageCase{"DuneV2Set", {"dunev2/tamoflash.ini"}, true},
        // A set in a folder the layout does not have, or for the other platform's folder.
        TPackageCase{"SetInAnUnknownFolder", {"other/orbelflash.ini"}, false},
        TPackageCase{"TamoSetInMorbel", {"morbel/tamoflash.ini"}, false},
        // Names that only look alike: the layout's names are exact.
        TPackageCase{"ReadmeInUpperCase", {"README.TXT", "ReleaseNotes.txt"}, false},
        TPackageCase{"FoldersUnderTheNames", {"readme.txt/", "orbelflash.ini/", "dune/"}, false},
        TPackageCase{"HomeFolderLike", {"Documents/", "Downloads/", ".bashrc"}, false}),
    [](const ::testing::TestParamInfo<TPackageCase> &info) { return info.param.Name; });

TEST(PackageFolder, APipeOrADanglingLinkUnderTheNamesMakesNoPackage) {
    TTempFolder folder;
    ASSERT_EQ(mkfifo((folder.Path() / "readme.txt").c_str(), 0600), 0);
    fs::create_symlink(folder.Path() / "gone.ini", folder.Path() / "orbelflash.ini");
    EXPECT_FALSE(PackageLayout::IsFirmwarePackage(folder.Path()));
    // A link to a real file is the file.
    WriteTextFile(folder.Path() / "real.ini", "[x]\n");
    fs::create_symlink(folder.Path() / "real.ini", folder.Path() / "tamoflash.ini");
    EXPECT_TRUE(PackageLayout::IsFirmwarePackage(folder.Path()));
}

TEST(PackageFolder, AFolderThatIsNotThereIsNoPackage) {
    TTempFolder folder;
    EXPECT_FALSE(PackageLayout::IsFirmwarePackage(folder.Path() / "missing"));
}

} // namespace
