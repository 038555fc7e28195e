/*
 * Looks for seven marker paths under the folder: the readme and the set ini files in the root and
 * in the PackageLayout subdirectories. It answers true at the first one that is a regular file.
 */
#include "PackageFolder.h"

#include "PackageLayout.h"

#include <array>
#include <string_view>
#include <system_error>

namespace PackageLayout {

bool IsFirmwarePackage(const std::filesystem::path &folder) {
    // Every place a set's ini file may lie, as file system paths.
    const std::array<std::filesystem::path, 7> marks{
        std::filesystem::path(Readme),           std::filesystem::path(OrbelIni),
        std::filesystem::path(TamoIni),          std::filesystem::path(Morbel) / OrbelIni,
        std::filesystem::path(Pcie) / OrbelIni,  std::filesystem::path(Dune) / TamoIni,
        std::filesystem::path(DuneV2) / TamoIni,
    };
    for (const std::filesystem::path &mark : marks) {
        // With the error_code overload, a path that is missing or cannot be examined counts as
        // absent instead of throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(folder / mark, error))
            return true;
    }
    return false;
}

} // namespace PackageLayout
