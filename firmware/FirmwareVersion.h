// The firmware version a package's set holds for a device: from the header of a matching image
// in the set's folder, else (for subdirectory sets) from the version keys of the set's ini.
#pragma once

#include "TImageHeaderReader.h"
#include "VersionNumber.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// The version of the first image in folder whose header names the product number (low, high),
// as "major.minor.build" in upper-case hexadecimal; empty when none does. Images are the regular
// files named "*.img" (the extension in any case, as the package's home platform matches it),
// taken in the order the file system lists them; hidden files (a name starting with '.'),
// directories and other non-regular files are skipped, and files under 32 bytes are never
// opened. A missing or unreadable folder holds no images. Throws TImageReadError when an image
// cannot be opened or read.
std::string FindImageVersion(const std::filesystem::path &folder, uint32_t low, uint32_t high,
                             const TImageHeaderReader &reader);
std::string FindImageVersion(const std::filesystem::path &folder, uint32_t low, uint32_t high);

// The version from the [default] section's MajorVersion, MinorVersion and BuildNumber keys as
// "major.minor.build" in signed decimal; empty when the file is missing or any of the three
// reads as -1 (missing, empty, not an integer, or -1 itself).
std::string ReadIniVersion(const std::filesystem::path &iniFile);

// The text for a row's "New firmware version" cell: the version the set named by dir (a
// FirmwareDirectory token) holds for the product number (low, high), looked up in the package
// whose root is packageRoot. The set's folder is the root for "currentdir" and the subdirectory
// of the token's name otherwise ("unknown" included). Without a matching image, "dune" and
// "dunev2" fall back to their tamoflash.ini, "morbel" and "pcie" to their orbelflash.ini; other
// tokens have no fallback. Empty when nothing gives a version. Throws TImageReadError.
std::string GetNewFirmwareVersion(const std::filesystem::path &packageRoot, std::string_view dir,
                                  uint32_t low, uint32_t high, const TImageHeaderReader &reader);
std::string GetNewFirmwareVersion(const std::filesystem::path &packageRoot, std::string_view dir,
                                  uint32_t low, uint32_t high);
// The same for the package that is the current directory.
std::string GetNewFirmwareVersion(std::string_view dir, uint32_t low, uint32_t high);

// The same lookup, with the version also as numbers: from the image header's fields, or from the
// ini's keys, so that it compares with a device's decimal version whichever way its text is
// written. Throws TImageReadError.
TOfferedVersion GetOfferedFirmwareVersion(const std::filesystem::path &packageRoot,
                                          std::string_view dir, uint32_t low, uint32_t high,
                                          const TImageHeaderReader &reader);
TOfferedVersion GetOfferedFirmwareVersion(std::string_view dir, uint32_t low, uint32_t high);
