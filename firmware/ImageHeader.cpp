/*
 * Converts between a firmware image's 32-byte header and its three fields, reading and writing the
 * integers byte by byte in little-endian order whatever the host's. It also formats the packed
 * version word and builds it from its parts.
 */
#include "ImageHeader.h"

#include <cstdio>

namespace {

// Bytes 1F 00 05 03 at offset 24 give 0x0305001F: major 3, minor 5, build 0x1F, shown as "3.5.1F".
uint32_t ReadLittleEndian(std::span<const unsigned char, TImageHeader::Size> bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

void WriteLittleEndian(std::array<unsigned char, TImageHeader::Size> &bytes, size_t at,
                       uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

TImageHeader TImageHeader::Parse(std::span<const unsigned char, Size> bytes) {
    TImageHeader header;
    header.ProductHigh = static_cast<int32_t>(ReadLittleEndian(bytes, ProductHighOffset));
    header.ProductLow = static_cast<int32_t>(ReadLittleEndian(bytes, ProductLowOffset));
    header.Version = ReadLittleEndian(bytes, VersionOffset);
    return header;
}

std::array<unsigned char, TImageHeader::Size> TImageHeader::Bytes() const {
    std::array<unsigned char, Size> bytes{};
    WriteLittleEndian(bytes, ProductHighOffset, static_cast<uint32_t>(ProductHigh));
    WriteLittleEndian(bytes, ProductLowOffset, static_cast<uint32_t>(ProductLow));
    WriteLittleEndian(bytes, VersionOffset, Version);
    return bytes;
}

uint32_t TImageHeader::MakeVersion(uint32_t major, uint32_t minor, uint32_t build) {
    // Each part is masked to its field, so a major above 255 loses its high bits: MakeVersion(3,
    // 5, 0x1F) is 0x0305001F.
    return (major & 0xFFu) << 24 | (minor & 0xFFu) << 16 | (build & 0xFFFFu);
}

bool TImageHeader::Matches(uint32_t low, uint32_t high) const {
    return int64_t{ProductHigh} == int64_t{high} && int64_t{ProductLow} == int64_t{low};
}

std::string TImageHeader::VersionText() const {
    char text[32];
    // The longest text, "FF.FF.FFFF", needs 11 bytes with its NUL, well within 32.
    std::snprintf(text, sizeof text, "%X.%X.%X", Major(), Minor(), Build());
    return text;
}
