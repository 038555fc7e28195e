// Which files of a package a seal covers, and which files the firmware catalogue would read.
#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

namespace PackageFiles {

struct TListing {
    // Every regular file of the package (links to files inside it included), relative, with "/"
    // separators, sorted; the seal's own files are left out.
    std::vector<std::string> Files;
    // Why the package cannot be sealed, one sentence per file that stands in the way: a link
    // that leads out of the package or to a folder, a pipe, socket or device, a name that cannot
    // be written in SHA256SUMS, a folder that cannot be read. Empty when it can.
    QStringList Refused;
};
TListing ListForSeal(const std::filesystem::path &root);

// The files the catalogue reads in the package: the set ini files where the package layout keeps
// them and the images ("*.img" in any case, not hidden) in the root and its set folders, as far
// as they are regular files (or links to them). Relative, "/" separated, sorted.
std::vector<std::string> CatalogueFiles(const std::filesystem::path &root);

// Whether a package path (relative, "/" separated) lies directly in the folder a set token names:
// the root for "currentdir", else the subfolder of that name.
bool InSetFolder(const std::string &path, std::string_view setToken);

} // namespace PackageFiles
