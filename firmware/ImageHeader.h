// The header of a firmware image: its first 32 bytes, integers little-endian.
//   offset 16: product number, high 32 bits (signed)
//   offset 20: product number, low 32 bits (signed)
//   offset 24: version: bits 31-24 major, 23-16 minor, 15-0 build
// The other bytes are not examined.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct TImageHeader {
    static constexpr std::size_t Size = 32;
    static constexpr std::size_t ProductHighOffset = 16;
    static constexpr std::size_t ProductLowOffset = 20;
    static constexpr std::size_t VersionOffset = 24;

    int32_t ProductHigh = 0;
    int32_t ProductLow = 0;
    uint32_t Version = 0;

    static TImageHeader Parse(std::span<const unsigned char, Size> bytes);
    // The header as an image starts with it; the bytes not examined are zero.
    std::array<unsigned char, Size> Bytes() const;

    static uint32_t MakeVersion(uint32_t major, uint32_t minor, uint32_t build);
    uint32_t Major() const { return Version >> 24; }
    uint32_t Minor() const { return (Version >> 16) & 0xFFu; }
    uint32_t Build() const { return Version & 0xFFFFu; }

    // Whether the image is for the device whose product number has these halves. Both sides are
    // compared as 64-bit values, the header's signed and the device's unsigned, so a header field
    // with its top bit set never matches.
    bool Matches(uint32_t low, uint32_t high) const;
    // "major.minor.build", each in upper-case hexadecimal without leading zeros (e.g. "3.5.1F").
    std::string VersionText() const;
};
