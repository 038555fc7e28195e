// Whether a folder is a firmware package: it holds the instructions (readme.txt) or at least
// one set ini file where the package layout puts one. Only regular files (or links to them)
// count: a folder or a pipe planted under such a name makes no package.
#pragma once

#include <filesystem>

namespace PackageLayout {

inline constexpr const char *Readme = "readme.txt";

bool IsFirmwarePackage(const std::filesystem::path &folder);

} // namespace PackageLayout
