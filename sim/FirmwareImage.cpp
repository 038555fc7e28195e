/*
 * Finds the firmware image for a product number in a folder. The candidates are visible regular
 * ".img" files at least one header long, tried in sorted path order. The first whose header holds
 * both wanted EAN halves is returned with its path, its file name and the version decoded from its
 * header.
 */
#include "FirmwareImage.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace Sim {
namespace {

// Reads four little-endian bytes at the offset as a signed 32-bit value.
int64_t SignedField(const std::array<unsigned char, ImageHeaderSize> &header, size_t offset) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(header[offset + i]) << (8 * i);
    return static_cast<int32_t>(value);
}

} // namespace

std::optional<TFirmwareImage> FindFirmwareImage(const std::string &folder, uint32_t eanLow,
                                                uint32_t eanHigh) {
    namespace fs = std::filesystem;
    std::vector<fs::path> images;
    std::error_code error;
    // A failing directory read ends the scan with the files collected so far, and an unreadable
    // folder yields no image.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name.front() == '.' || it->path().extension() != ".img")
            continue;
        std::error_code statError;
        if (it->is_regular_file(statError) && it->file_size(statError) >= ImageHeaderSize &&
            !statError)
            images.push_back(it->path());
    }
    std::sort(images.begin(), images.end());

    for (const fs::path &image : images) {
        std::ifstream file(image, std::ios::binary);
        std::array<unsigned char, ImageHeaderSize> header{};
        if (!file.read(reinterpret_cast<char *>(header.data()), header.size()))
            continue;
        if (SignedField(header, 16) != static_cast<int64_t>(eanHigh) ||
            SignedField(header, 20) != static_cast<int64_t>(eanLow))
            continue;
        // The top byte gives the major, bits 16 to 23 the minor and the low 16 bits the build:
        // 0x0102000A gives 1, 2 and 10.
        const auto version = static_cast<uint32_t>(SignedField(header, 24));
        return TFirmwareImage{image.string(),
                              image.filename().string(),
                              {static_cast<uint16_t>(version >> 24),
                               static_cast<uint16_t>((version >> 16) & 0xFF),
                               static_cast<uint16_t>(version & 0xFFFF)}};
    }
    return std::nullopt;
}

} // namespace Sim
