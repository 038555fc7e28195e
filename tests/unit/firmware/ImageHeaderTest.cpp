/*
 * Tests TImageHeader: parsing a 32-byte header, writing one back, formatting its packed version
 * and matching its two product halves against a device. Parse and Bytes are checked against the
 * same span, bytes 16 to 27, so reading and writing share one layout. The Matches cases fix which
 * product pairs count as the same device, including halves with their top bit set.
 */
#include "ImageHeader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Noise in the bytes that are not examined; product 0x00000073:0x30004417, version 3.5.31.
constexpr std::array<unsigned char, 32> Sample = {
    0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
    0x73, 0x00, 0x00, 0x00, 0x17, 0x44, 0x00, 0x30, 0x1F, 0x00, 0x05, 0x03, 0x55, 0x55, 0x55, 0x55};

// The product halves and version read from Sample come out as little-endian values; VersionText
// prints build 0x1F as "1F".
TEST(ImageHeader, ReadsTheLittleEndianFields) {
    const TImageHeader header = TImageHeader::Parse(Sample);
    EXPECT_EQ(header.ProductHigh, 0x73);
    EXPECT_EQ(header.ProductLow, 0x30004417);
    EXPECT_EQ(header.Major(), 3u);
    EXPECT_EQ(header.Minor(), 5u);
    EXPECT_EQ(header.Build(), 0x1Fu);
    EXPECT_EQ(header.VersionText(), "3.5.1F");
}

// Setting the top byte of each product half makes the field negative, showing both are parsed as
// signed 32-bit integers.
TEST(ImageHeader, ReadsProductHalvesAsSigned) {
    std::array<unsigned char, 32> bytes = Sample;
    bytes[19] = 0x80;
    bytes[23] = 0xB0;
    const TImageHeader header = TImageHeader::Parse(bytes);
    EXPECT_EQ(header.ProductHigh, static_cast<int32_t>(0x80000073u));
    EXPECT_LT(header.ProductHigh, 0);
    EXPECT_LT(header.ProductLow, 0);
}

// Bytes must be zero outside the copied span, so Sample's noise bytes are not reproduced.
TEST(ImageHeader, WritesTheSameLayoutItReads) {
    TImageHeader header;
    header.ProductHigh = 0x73;
    header.ProductLow = 0x30004417;
    header.Version = TImageHeader::MakeVersion(3, 5, 0x1F);
    std::array<unsigned char, 32> expected{};
    std::copy(Sample.begin() + 16, Sample.begin() + 28, expected.begin() + 16);
    EXPECT_EQ(header.Bytes(), expected);
}

struct TVersionCase {
    uint32_t Major, Minor, Build;
    std::string Text;
};

TEST(ImageHeader, WritesTheVersionInUpperCaseHexWithoutLeadingZeros) {
    for (const TVersionCase &c :
         {TVersionCase{3, 5, 0x1F, "3.5.1F"}, TVersionCase{0, 0, 0, "0.0.0"},
          TVersionCase{1, 0x0A, 0x100, "1.A.100"}, TVersionCase{0x10, 0x0B, 0x0C, "10.B.C"},
          TVersionCase{0xFF, 0xFF, 0xFFFF, "FF.FF.FFFF"}}) {
        TImageHeader header;
        // The version packs major into the top 8 bits, minor into the next 8 and build into the
        // low 16; e.g. 1, 0x0A, 0x100 gives 0x010A0100, printed "1.A.100".
        header.Version = c.Major << 24 | c.Minor << 16 | c.Build;
        EXPECT_EQ(header.VersionText(), c.Text);
    }
}

struct TMatchCase {
    const char *Name;
    uint32_t HeaderHigh, HeaderLow;
    uint32_t DeviceLow, DeviceHigh;
    bool Matches;
};

// Matches takes the device's low half first, then the high half. The cases show a half with its
// top bit set never matches even the identical value, while an all-zero product matches.
TEST(ImageHeader, MatchesBothProductHalvesWidenedTo64Bits) {
    for (const TMatchCase &c : {
             TMatchCase{"same product", 0x73, 0x30004417, 0x30004417, 0x73, true},
             TMatchCase{"other low half", 0x73, 0x30004417, 0x30004418, 0x73, false},
             TMatchCase{"other high half", 0x73, 0x30004417, 0x30004417, 0x74, false},
             TMatchCase{"halves swapped", 0x73, 0x30004417, 0x73, 0x30004417, false},
             TMatchCase{"zero product", 0, 0, 0, 0, true},
             TMatchCase{"high half with top bit", 0x80000073, 0x30004417, 0x30004417, 0x80000073,
                        false},
             TMatchCase{"low half with top bit", 0x73, 0xB0004417, 0xB0004417, 0x73, false},
             TMatchCase{"all ones", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, false},
         }) {
        TImageHeader header;
        header.ProductHigh = static_cast<int32_t>(c.HeaderHigh);
        header.ProductLow = static_cast<int32_t>(c.HeaderLow);
        EXPECT_EQ(header.Matches(c.DeviceLow, c.DeviceHigh), c.Matches) << c.Name;
    }
}

} // namespace
