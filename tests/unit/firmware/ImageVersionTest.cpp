/*
 * Tests FindImageVersion, which scans a folder for an image whose header matches a device's two
 * product halves. It returns that header's version text, or an empty string when there is none.
 * Reader subclasses wrap the real header read to record which files are opened, or to shrink or
 * delete a file between listing and reading. This lets the tests prove which entries are rejected
 * without being opened, and that read failures throw naming the file. Descriptor counts before and
 * after check that no file stays open on either path.
 */
#include "FirmwareVersion.h"
#include "TImageReadError.h"
#include "TTempFolder.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t Low = 0x30006420;
constexpr uint32_t High = 0x73;

// Size is the file length asked of WriteImageFile; the default of 64 exceeds the 32-byte header.
TTestImage ForDevice(uint32_t major, uint32_t minor, uint32_t build, uintmax_t size = 64) {
    return TTestImage{High, Low, major, minor, build, size};
}

// Keeps the real read but notes every file it is asked for.
class TRecordingReader : public TImageHeaderReader {
public:
    TImageHeader Read(const fs::path &file) const override {
        // Only the file name is kept, so expectations need not include the temporary folder path;
        // Files is mutable because Read is const.
        Files.push_back(file.filename().string());
        return TImageHeaderReader::Read(file);
    }
    mutable std::vector<std::string> Files;
};

// Cuts the file short just before the real read opens it, as happens when an image is being
// replaced while the list is built.
class TTruncatingReader : public TImageHeaderReader {
public:
    TImageHeader Read(const fs::path &file) const override {
        // Ten bytes remain, so the 32-byte header read comes up short; the test expects the
        // message to report "10 of the 32".
        fs::resize_file(file, 10);
        return TImageHeaderReader::Read(file);
    }
};

// Removes the file just before the real read opens it.
class TRemovingReader : public TImageHeaderReader {
public:
    TImageHeader Read(const fs::path &file) const override {
        fs::remove(file);
        return TImageHeaderReader::Read(file);
    }
};

class ImageVersionTest : public testing::Test {
protected:
    fs::path File(const std::string &name) const { return Folder.Path() / name; }
    // Defaults to the real reader; some tests also call FindImageVersion without any reader
    // argument.
    std::string Find(const TImageHeaderReader &reader = TImageHeaderReader{}) const {
        return FindImageVersion(Folder.Path(), Low, High, reader);
    }
    TTempFolder Folder;
};

TEST_F(ImageVersionTest, TheImageForTheDeviceGivesItsVersionInHex) {
    // other.img differs only in the low half, so a valid image for another device must be passed
    // over.
    WriteImageFile(File("other.img"), TTestImage{High, Low + 1, 9, 9, 9});
    WriteImageFile(File("device.img"), ForDevice(3, 5, 0x1F));
    EXPECT_EQ(Find(), "3.5.1F");
}

TEST_F(ImageVersionTest, NoImageForTheDeviceGivesNothing) {
    WriteImageFile(File("other.img"), TTestImage{High + 1, Low, 9, 9, 9});
    EXPECT_EQ(Find(), "");
}

TEST_F(ImageVersionTest, AMissingFolderGivesNothing) {
    EXPECT_EQ(FindImageVersion(File("missing"), Low, High), "");
}

// The winner among several matching images is whichever directory_iterator lists first. The test
// reads that order itself instead of assuming alphabetical order, e.g. image4.img listed first
// means "4.0.0".
TEST_F(ImageVersionTest, TheFirstListedOfSeveralMatchingImagesDecides) {
    for (uint32_t i = 1; i <= 6; ++i)
        WriteImageFile(File("image" + std::to_string(i) + ".img"), ForDevice(i, 0, 0));
    std::string first;
    for (const auto &entry : fs::directory_iterator(Folder.Path())) {
        first = entry.path().filename().string();
        break;
    }
    ASSERT_EQ(first.substr(0, 5), "image");
    EXPECT_EQ(Find(), first.substr(5, 1) + ".0.0");
}

TEST_F(ImageVersionTest, AnImageOfExactly32BytesIsRead) {
    WriteImageFile(File("exact.img"), ForDevice(1, 2, 3, 32));
    ASSERT_EQ(fs::file_size(File("exact.img")), 32u);
    EXPECT_EQ(Find(), "1.2.3");
}

TEST_F(ImageVersionTest, ASparseImageOf4GiBIsRead) {
    // 16 bytes past 4 GiB: a size cut to 32 bits would look like 16 bytes and be skipped.
    const uintmax_t size = (uintmax_t{1} << 32) + 16;
    WriteImageFile(File("large.img"), ForDevice(2, 0, 0xA0, size));
    ASSERT_EQ(fs::file_size(File("large.img")), size);
    EXPECT_EQ(Find(), "2.0.A0");
}

TEST_F(ImageVersionTest, FilesUnder32BytesAreNeverOpened) {
    // Reading any of these would fail, so merely opening one would throw.
    WriteImageFile(File("short.img"), ForDevice(1, 0, 0, 31));
    WriteImageFile(File("empty.img"), ForDevice(1, 0, 0, 0));
    WriteImageFile(File("whole.img"), ForDevice(4, 0, 0));
    const TRecordingReader reader;
    EXPECT_EQ(Find(reader), "4.0.0");
    // Only whole.img reaches the reader; the short and empty files are rejected by size alone.
    EXPECT_EQ(reader.Files, std::vector<std::string>{"whole.img"});
}

TEST_F(ImageVersionTest, AHeaderFieldWithItsTopBitSetNeverMatches) {
    WriteImageFile(File("high.img"), TTestImage{0x80000073, Low, 1, 0, 0});
    WriteImageFile(File("low.img"), TTestImage{High, 0xB0006420, 1, 0, 0});
    EXPECT_EQ(FindImageVersion(Folder.Path(), Low, 0x80000073), "");
    EXPECT_EQ(FindImageVersion(Folder.Path(), 0xB0006420, High), "");
}

// Each entry breaks one rule: a name starting with a dot, another extension, a suffix after .img,
// a directory named .img, a dangling link and a pipe. None may reach the reader.
TEST_F(ImageVersionTest, OnlyRegularImageFilesAreLookedAt) {
    WriteImageFile(File(".hidden.img"), ForDevice(1, 0, 0));
    WriteImageFile(File("notes.txt"), ForDevice(1, 0, 0));
    WriteImageFile(File("device.img.bak"), ForDevice(1, 0, 0));
    WriteImageFile(File("folder.img") / "inner.img", ForDevice(1, 0, 0));
    fs::create_symlink(File("missing.img"), File("dangling.img"));
    // Opening a pipe would wait for a writer; it must not even be tried.
    ASSERT_EQ(::mkfifo(File("pipe.img").c_str(), 0600), 0);
    const TRecordingReader reader;
    EXPECT_EQ(Find(reader), "");
    EXPECT_TRUE(reader.Files.empty());
}

TEST_F(ImageVersionTest, TheExtensionMatchesInAnyCase) {
    WriteImageFile(File("DEVICE.IMG"), ForDevice(7, 1, 0));
    EXPECT_EQ(Find(), "7.1.0");
}

TEST_F(ImageVersionTest, AnImageCutShortAfterListingFailsNamingTheFile) {
    WriteImageFile(File("device.img"), ForDevice(1, 0, 0));
    // Descriptor counts are compared after the throw, so a file left open on the error path fails
    // the test.
    const int openBefore = OpenFileCount();
    try {
        Find(TTruncatingReader{});
        FAIL() << "no error";
    } catch (const TImageReadError &error) {
        EXPECT_EQ(error.Path(), File("device.img"));
        const std::string message = error.what();
        EXPECT_NE(message.find(File("device.img").string()), std::string::npos) << message;
        EXPECT_NE(message.find("10 of the 32"), std::string::npos) << message;
    }
    EXPECT_EQ(OpenFileCount(), openBefore);
}

TEST_F(ImageVersionTest, AnImageThatCannotBeOpenedFailsNamingTheFile) {
    WriteImageFile(File("device.img"), ForDevice(1, 0, 0));
    const int openBefore = OpenFileCount();
    try {
        Find(TRemovingReader{});
        FAIL() << "no error";
    } catch (const std::runtime_error &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Cannot open"), std::string::npos) << message;
        EXPECT_NE(message.find(File("device.img").string()), std::string::npos) << message;
    }
    EXPECT_EQ(OpenFileCount(), openBefore);
}

TEST_F(ImageVersionTest, AReadErrorFailsAndClosesTheFile) {
    // A directory opens read-only but cannot be read, whoever the user is.
    const int openBefore = OpenFileCount();
    try {
        // The folder itself is read: opening succeeds but reading fails, exercising the "Cannot
        // read" path and the close that must follow it.
        TImageHeaderReader{}.Read(Folder.Path());
        FAIL() << "no error";
    } catch (const TImageReadError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("Cannot read"), std::string::npos) << message;
        EXPECT_NE(message.find(Folder.Path().string()), std::string::npos) << message;
    }
    EXPECT_EQ(OpenFileCount(), openBefore);
}

// The success path must also close every file it opened, including the image that did not match.
TEST_F(ImageVersionTest, TheRealReadLeavesNoFileOpen) {
    WriteImageFile(File("other.img"), TTestImage{High, Low + 1, 9, 9, 9});
    WriteImageFile(File("device.img"), ForDevice(3, 5, 0x1F));
    const int openBefore = OpenFileCount();
    EXPECT_EQ(Find(), "3.5.1F");
    EXPECT_EQ(OpenFileCount(), openBefore);
}

} // namespace
