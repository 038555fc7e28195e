// Firmware images of a set: "*.img" files whose 32-byte header names the product they fit
// (little-endian: offset 16 EAN high, offset 20 EAN low, both signed 32-bit; offset 24 the
// version, bits 31-24 major, 23-16 minor, 15-0 build).
#pragma once

#include "Bench.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Sim {

inline constexpr size_t ImageHeaderSize = 32;

struct TFirmwareImage {
    std::string Path;
    std::string FileName;
    TFirmwareVersion Version;
};

// The first image of the folder, in name order, that fits the product. A header field with
// its top bit set never matches, as the program's own version lookup has it.
std::optional<TFirmwareImage> FindFirmwareImage(const std::string &folder, uint32_t eanLow,
                                                uint32_t eanHigh);

} // namespace Sim
