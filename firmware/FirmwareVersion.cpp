/*
 * Finds the firmware version a package set offers for a product number. FindImageHeader scans a
 * folder's *.img files and returns the first header whose product number matches. The public
 * lookups use it first and, for subdirectory sets, fall back to ReadIniVersionNumber on the set's
 * ini. The overloads without a reader or package root supply a default TImageHeaderReader and the
 * current directory, then delegate to the full forms, so every path shares one scan.
 */
#include "FirmwareVersion.h"

#include "PackageLayout.h"
#include "TCurrentDirectory.h"
#include "TIniFile.h"

#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool HasImageExtension(const std::string &name) {
    constexpr std::string_view Extension = ".img";
    // A name no longer than ".img" is rejected, so ".img" alone is never an image; only A to Z are
    // folded, so "Set.IMG" matches.
    if (name.size() <= Extension.size())
        return false;
    const std::string_view tail = std::string_view(name).substr(name.size() - Extension.size());
    for (size_t i = 0; i < tail.size(); ++i) {
        const char ch = tail[i];
        const char folded = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        if (folded != Extension[i])
            return false;
    }
    return true;
}

// The ini a subdirectory set's version falls back to, or none for the other tokens.
std::string_view FallbackIni(std::string_view dir) {
    using namespace PackageLayout;
    if (dir == Dune || dir == DuneV2)
        return TamoIni;
    if (dir == Morbel || dir == Pcie)
        return OrbelIni;
    return {};
}

} // namespace

namespace {

// The header of the first image in folder that names the product, if any.
std::optional<TImageHeader> FindImageHeader(const fs::path &folder, uint32_t low, uint32_t high,
                                            const TImageHeaderReader &reader) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::nullopt; // a missing folder holds no images

    // Advancing with increment(error) reports a failing step through error instead of throwing.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') || !HasImageExtension(name))
            continue;
        std::error_code statError;
        // is_regular_file follows a symbolic link, so a link to a regular image is read like one.
        if (!entry.is_regular_file(statError) || statError)
            continue;
        const std::uintmax_t size = entry.file_size(statError);
        if (statError || size < TImageHeader::Size)
            continue; // gone since it was listed, or too small to hold a header: never opened

        // reader.Read is reached only for regular files of at least TImageHeader::Size bytes;
        // whatever it throws leaves this function.
        const TImageHeader header = reader.Read(entry.path());
        // The first match in listing order wins; later images for the same product are never read.
        if (header.Matches(low, high))
            return header;
    }
    return std::nullopt; // the listing ended, or broke off
}

// The [default] section's three version keys; none when any of them reads as -1.
std::optional<TVersionNumber> ReadIniVersionNumber(const fs::path &iniFile) {
    const TIniFile ini(iniFile);
    // With -1 as the default, a key written as -1 cannot be told from a missing one.
    const int32_t major = ini.ReadInteger("default", "MajorVersion", -1);
    const int32_t minor = ini.ReadInteger("default", "MinorVersion", -1);
    const int32_t build = ini.ReadInteger("default", "BuildNumber", -1);
    if (major == -1 || minor == -1 || build == -1)
        return std::nullopt;
    return TVersionNumber{major, minor, build};
}

} // namespace

std::string FindImageVersion(const fs::path &folder, uint32_t low, uint32_t high,
                             const TImageHeaderReader &reader) {
    const std::optional<TImageHeader> header = FindImageHeader(folder, low, high, reader);
    return header ? header->VersionText() : std::string();
}

std::string FindImageVersion(const fs::path &folder, uint32_t low, uint32_t high) {
    return FindImageVersion(folder, low, high, TImageHeaderReader{});
}

std::string ReadIniVersion(const fs::path &iniFile) {
    const std::optional<TVersionNumber> version = ReadIniVersionNumber(iniFile);
    return version ? version->DecimalText() : std::string();
}

TOfferedVersion GetOfferedFirmwareVersion(const fs::path &packageRoot, std::string_view dir,
                                          uint32_t low, uint32_t high,
                                          const TImageHeaderReader &reader) {
    // Only the exact "currentdir" token maps to the root; every other token, "unknown" included,
    // is taken as a subfolder.
    const fs::path folder =
        dir == PackageLayout::CurrentDir ? packageRoot : packageRoot / fs::path(dir);
    // A matching image wins over the ini; its numbers come from the header fields, not from
    // parsing the hexadecimal text.
    if (const auto header = FindImageHeader(folder, low, high, reader))
        return {header->VersionText(),
                TVersionNumber{header->Major(), header->Minor(), header->Build()}};
    const std::string_view ini = FallbackIni(dir);
    // Tokens with no fallback ini, and an ini missing any key, leave the result empty.
    if (!ini.empty())
        if (const auto version = ReadIniVersionNumber(folder / fs::path(ini)))
            return {version->DecimalText(), version};
    return {};
}

TOfferedVersion GetOfferedFirmwareVersion(std::string_view dir, uint32_t low, uint32_t high) {
    return GetOfferedFirmwareVersion(TCurrentDirectory::Get(), dir, low, high,
                                     TImageHeaderReader{});
}

std::string GetNewFirmwareVersion(const fs::path &packageRoot, std::string_view dir, uint32_t low,
                                  uint32_t high, const TImageHeaderReader &reader) {
    return GetOfferedFirmwareVersion(packageRoot, dir, low, high, reader).Text;
}

std::string GetNewFirmwareVersion(const fs::path &packageRoot, std::string_view dir, uint32_t low,
                                  uint32_t high) {
    return GetNewFirmwareVersion(packageRoot, dir, low, high, TImageHeaderReader{});
}

std::string GetNewFirmwareVersion(std::string_view dir, uint32_t low, uint32_t high) {
    return GetNewFirmwareVersion(TCurrentDirectory::Get(), dir, low, high);
}
