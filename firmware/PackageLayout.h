// The firmware package: the folder that is current when the program starts, with one set per
// platform in its root and one set in each of a few fixed subdirectories.
#pragma once

#include <string_view>

namespace PackageLayout {

// FirmwareDirectory tokens; a subdirectory's token is also its name.
inline constexpr std::string_view CurrentDir = "currentdir";
inline constexpr std::string_view Morbel = "morbel";
inline constexpr std::string_view Pcie = "pcie";
inline constexpr std::string_view Dune = "dune";
inline constexpr std::string_view DuneV2 = "dunev2";
inline constexpr std::string_view Unknown = "unknown";

// Set ini file names.
inline constexpr std::string_view OrbelIni = "orbelflash.ini";
inline constexpr std::string_view TamoIni = "tamoflash.ini";

// Match paths exactly as the flash libraries receive them: relative, backslash-separated.
inline constexpr const char *RootOrbelMatch = "orbelflash.ini";
inline constexpr const char *MorbelMatch = "morbel\\orbelflash.ini";
inline constexpr const char *PcieMatch = "pcie\\orbelflash.ini";
inline constexpr const char *RootTamoMatch = "tamoflash.ini";
inline constexpr const char *DuneMatch = "dune\\tamoflash.ini";
inline constexpr const char *DuneV2Match = "dunev2\\tamoflash.ini";

inline constexpr std::string_view ReleaseNotes = "ReleaseNotes.txt";

} // namespace PackageLayout
