// Firmware image headers over any bytes, as a header and as an image file in a set's folder:
// the header's bytes read back as they were written, its version text spells its three parts,
// it matches only the product it names (never one with a field's top bit set), the version
// lookup finds the image exactly when it matches, and the stand-ins' image lookup agrees with it.
#include "FirmwareImage.h"
#include "FirmwareVersion.h"
#include "FuzzEntry.h"
#include "ImageHeader.h"
#include "TImageHeaderReader.h"
#include "TImageReadError.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>

namespace fs = std::filesystem;

namespace {

// One folder for the whole run, holding one image at a time.
class TImageFolder {
public:
    TImageFolder() {
        std::string pattern = (fs::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            FuzzCheckFailed("a temporary folder can be made", __FILE__, __LINE__);
        Folder = pattern;
    }
    ~TImageFolder() {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
    TImageFolder(const TImageFolder &) = delete;
    TImageFolder &operator=(const TImageFolder &) = delete;

    fs::path Write(const uint8_t *data, size_t size) const {
        const fs::path image = Folder / "image.img";
        // A new file each time: rewriting one in place makes some file systems flush it.
        std::error_code ignored;
        fs::remove(image, ignored);
        std::ofstream file(image, std::ios::binary);
        file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        file.close();
        FUZZ_CHECK(file.good());
        return image;
    }
    const fs::path &Path() const { return Folder; }

private:
    fs::path Folder;
};

void CheckHeader(const TImageHeader &header,
                 std::span<const unsigned char, TImageHeader::Size> bytes) {
    const std::array<unsigned char, TImageHeader::Size> written = header.Bytes();
    for (size_t i = 0; i < TImageHeader::Size; ++i) {
        const bool examined =
            i >= TImageHeader::ProductHighOffset && i < TImageHeader::VersionOffset + 4;
        FUZZ_CHECK(written[i] == (examined ? bytes[i] : 0));
    }
    const TImageHeader again = TImageHeader::Parse(written);
    FUZZ_CHECK(again.ProductHigh == header.ProductHigh && again.ProductLow == header.ProductLow &&
               again.Version == header.Version);

    FUZZ_CHECK(header.Major() <= 0xFF && header.Minor() <= 0xFF && header.Build() <= 0xFFFF);
    FUZZ_CHECK(TImageHeader::MakeVersion(header.Major(), header.Minor(), header.Build()) ==
               header.Version);
    char text[32];
    std::snprintf(text, sizeof text, "%X.%X.%X", header.Major(), header.Minor(), header.Build());
    FUZZ_CHECK(header.VersionText() == text);

    const auto low = static_cast<uint32_t>(header.ProductLow);
    const auto high = static_cast<uint32_t>(header.ProductHigh);
    FUZZ_CHECK(header.Matches(low, high) == (header.ProductLow >= 0 && header.ProductHigh >= 0));
    FUZZ_CHECK(!header.Matches(low ^ 1u, high) && !header.Matches(low, high ^ 1u));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const TImageFolder folder;
    std::optional<TImageHeader> header;
    if (size >= TImageHeader::Size) {
        const std::span<const unsigned char, TImageHeader::Size> bytes(data, TImageHeader::Size);
        header = TImageHeader::Parse(bytes);
        CheckHeader(*header, bytes);
    }

    const fs::path image = folder.Write(data, size);
    try {
        const TImageHeader read = TImageHeaderReader{}.Read(image);
        FUZZ_CHECK(header && read.ProductHigh == header->ProductHigh &&
                   read.ProductLow == header->ProductLow && read.Version == header->Version);
    } catch (const TImageReadError &error) {
        FUZZ_CHECK(!header && error.Path() == image); // only a file shorter than its header
    }

    // The lookup by the product the header names, and by one it does not name.
    const auto low = header ? static_cast<uint32_t>(header->ProductLow) : 0u;
    const auto high = header ? static_cast<uint32_t>(header->ProductHigh) : 0u;
    const bool matches = header && header->Matches(low, high);
    const std::string version = FindImageVersion(folder.Path(), low, high);
    FUZZ_CHECK(version == (matches ? header->VersionText() : std::string()));
    FUZZ_CHECK(FindImageVersion(folder.Path(), low ^ 0x80u, high).empty());

    const std::optional<Sim::TFirmwareImage> simImage =
        Sim::FindFirmwareImage(folder.Path().string(), low, high);
    FUZZ_CHECK(simImage.has_value() == matches);
    if (simImage)
        FUZZ_CHECK(simImage->Version.Major == header->Major() &&
                   simImage->Version.Minor == header->Minor() &&
                   simImage->Version.Build == header->Build());
    return 0;
}
