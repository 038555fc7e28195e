#include "FirmwareVersion.h"

#include "PackageLayout.h"
#include "TCurrentDirectory.h"
#include "TIniFile.h"

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool HasImageExtension(const std::string &name) {
    constexpr std::string_view Extension = ".img";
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

std::string FindImageVersion(const fs::path &folder, uint32_t low, uint32_t high,
                             const TImageHeaderReader &reader) {
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return {}; // a missing folder holds no images

    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        const std::string name = entry.path().filename().string();
        if (name.starts_with('.') || !HasImageExtension(name))
            continue;
        std::error_code statError;
        if (!entry.is_regular_file(statError) || statError)
            continue;
        const std::uintmax_t size = entry.file_size(statError);
        if (statError || size < TImageHeader::Size)
            continue; // gone since it was listed, or too small to hold a header: never opened

        const TImageHeader header = reader.Read(entry.path());
        if (header.Matches(low, high))
            return header.VersionText();
    }
    return {}; // the listing ended, or broke off
}

std::string FindImageVersion(const fs::path &folder, uint32_t low, uint32_t high) {
    return FindImageVersion(folder, low, high, TImageHeaderReader{});
}

std::string ReadIniVersion(const fs::path &iniFile) {
    const TIniFile ini(iniFile);
    const int32_t major = ini.ReadInteger("default", "MajorVersion", -1);
    const int32_t minor = ini.ReadInteger("default", "MinorVersion", -1);
    const int32_t build = ini.ReadInteger("default", "BuildNumber", -1);
    if (major == -1 || minor == -1 || build == -1)
        return {};
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d", major, minor, build);
    return text;
}

std::string GetNewFirmwareVersion(const fs::path &packageRoot, std::string_view dir, uint32_t low,
                                  uint32_t high, const TImageHeaderReader &reader) {
    const fs::path folder =
        dir == PackageLayout::CurrentDir ? packageRoot : packageRoot / fs::path(dir);
    std::string version = FindImageVersion(folder, low, high, reader);
    if (version.empty()) {
        const std::string_view ini = FallbackIni(dir);
        if (!ini.empty())
            version = ReadIniVersion(folder / fs::path(ini));
    }
    return version;
}

std::string GetNewFirmwareVersion(const fs::path &packageRoot, std::string_view dir, uint32_t low,
                                  uint32_t high) {
    return GetNewFirmwareVersion(packageRoot, dir, low, high, TImageHeaderReader{});
}

std::string GetNewFirmwareVersion(std::string_view dir, uint32_t low, uint32_t high) {
    return GetNewFirmwareVersion(TCurrentDirectory::Get(), dir, low, high);
}
