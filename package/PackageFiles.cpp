/*
 * Decides which package files a seal covers and which files the firmware catalogue reads, using
 * std::filesystem. ListForSeal walks the canonical root recursively and skips folders and the
 * seal's own two files. It accepts regular files and links that resolve to regular files inside
 * the root, and collects one translated sentence for each entry that stands in the way.
 * CatalogueFiles probes the fixed ini locations from PackageLayout and the images in the root and
 * the set folders. InSetFolder matches a relative path against a set token, and the seal code uses
 * these lists to find files that are unlisted or have changed.
 */
#include "PackageFiles.h"

#include "PackageLayout.h"
#include "SealList.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace PackageFiles {

namespace {

QString Shown(const std::string &path) {
    return QString::fromUtf8(QByteArray::fromStdString(path));
}

// more fills the next placeholder only when it is not empty.
QString Said(const char *sentence, const std::string &path, const QString &more = {}) {
    QString text = QCoreApplication::translate("PackageFiles", sentence).arg(Shown(path));
    return more.isEmpty() ? text : text.arg(more);
}

// Compares component by component, so /pkg does not contain /pkgs/x; callers pass canonical paths,
// so a prefix of components means target lies under root.
bool Inside(const fs::path &root, const fs::path &target) {
    const auto [end, rest] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return end == root.end();
}

// Accepts names longer than four characters that end in .img in any case and do not start with a
// dot: "a.IMG" passes, ".img" and ".x.img" do not.
bool IsImageName(const std::string &name) {
    if (name.empty() || name.front() == '.' || name.size() <= 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    return tail == ".img";
}

} // namespace

TListing ListForSeal(const fs::path &root) {
    TListing listing;
    std::error_code error;
    // Walking from the canonical root makes the relative names and the Inside test comparable with
    // the weakly_canonical targets of links.
    const fs::path home = fs::canonical(root, error);
    if (error) {
        listing.Refused << QCoreApplication::translate("PackageFiles", "%1 cannot be read: %2")
                               .arg(Shown(root.string()), QString::fromStdString(error.message()));
        return listing;
    }
    fs::recursive_directory_iterator entries(home, fs::directory_options::none, error);
    // increment(error) ends the loop on a read error instead of throwing; the error is reported
    // after the loop, and the files gathered so far are still returned, sorted.
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        const fs::directory_entry &entry = *entries;
        // Relative with "/" separators, the same form SHA256SUMS lines use, so the seal's own
        // files at the root compare equal to SumsFile and SignatureFile here.
        const std::string relative = entry.path().lexically_relative(home).generic_string();
        if (relative == SealList::SumsFile || relative == SealList::SignatureFile)
            continue;
        std::error_code statError;
        const fs::file_status own = entry.symlink_status(statError);
        // symlink_status does not follow links, so a link to a folder is not taken as a folder
        // here, and with directory_options::none the walk does not descend into linked folders.
        if (fs::is_directory(own))
            continue; // its files are listed as the walk reaches them
        if (fs::is_symlink(own)) {
            // weakly_canonical resolves the whole link chain; a resolution error or a dangling
            // target is refused.
            const fs::path target = fs::weakly_canonical(entry.path(), statError);
            if (statError || !fs::exists(target)) {
                listing.Refused << Said(
                    QT_TRANSLATE_NOOP("PackageFiles", "%1 is a link to nothing"), relative);
                continue;
            }
            if (!Inside(home, target)) {
                listing.Refused << Said(QT_TRANSLATE_NOOP("PackageFiles",
                                                          "%1 is a link that leads out of the "
                                                          "package (to %2)"),
                                        relative, Shown(target.string()));
                continue;
            }
            if (fs::is_directory(target)) {
                listing.Refused << Said(QT_TRANSLATE_NOOP("PackageFiles",
                                                          "%1 is a link to a folder; put the "
                                                          "folder itself into the package"),
                                        relative);
                continue;
            }
            if (!fs::is_regular_file(target)) {
                listing.Refused << Said(QT_TRANSLATE_NOOP("PackageFiles",
                                                          "%1 is a link to a special file (a "
                                                          "pipe, socket or device)"),
                                        relative);
                continue;
            }
        } else if (!fs::is_regular_file(own)) {
            listing.Refused << Said(QT_TRANSLATE_NOOP("PackageFiles",
                                                      "%1 is a special file (a pipe, socket or "
                                                      "device), not a file of a package"),
                                    relative);
            continue;
        }
        // A name that passes the file checks may still be refused for SHA256SUMS, for instance
        // when it holds a line break or a backslash.
        if (const auto refused = SealList::PathRefusal(relative)) {
            listing.Refused << Said(
                QT_TRANSLATE_NOOP("PackageFiles", "%1 cannot be listed in SHA256SUMS: %2"),
                relative, *refused);
            continue;
        }
        listing.Files.push_back(relative);
    }
    if (error)
        listing.Refused << QCoreApplication::translate("PackageFiles",
                                                       "the package cannot be read to its end: %1")
                               .arg(QString::fromStdString(error.message()));
    // Sorting makes the list, and the SHA256SUMS written from it, independent of the order the
    // walk visits entries in.
    std::sort(listing.Files.begin(), listing.Files.end());
    return listing;
}

// Missing inis and folders are skipped without a word: add keeps a path only when it is a regular
// file, following links, and an unreadable folder just ends its own loop.
std::vector<std::string> CatalogueFiles(const fs::path &root) {
    using namespace PackageLayout;
    std::vector<std::string> files;
    const auto add = [&](const std::string &relative) {
        std::error_code error;
        if (fs::is_regular_file(root / relative, error))
            files.push_back(relative);
    };
    const std::array<std::string, 6> inis{std::string(OrbelIni),
                                          std::string(TamoIni),
                                          std::string(Morbel) + '/' + std::string(OrbelIni),
                                          std::string(Pcie) + '/' + std::string(OrbelIni),
                                          std::string(Dune) + '/' + std::string(TamoIni),
                                          std::string(DuneV2) + '/' + std::string(TamoIni)};
    for (const std::string &ini : inis)
        add(ini);
    // "unknown" too: the catalogue looks for images there for a device that fits no set.
    const std::array<std::string, 6> folders{"",
                                             std::string(Morbel),
                                             std::string(Pcie),
                                             std::string(Dune),
                                             std::string(DuneV2),
                                             std::string(Unknown)};
    for (const std::string &folder : folders) {
        std::error_code error;
        fs::directory_iterator entries(folder.empty() ? root : root / folder, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            const std::string name = entries->path().filename().string();
            if (IsImageName(name))
                add(folder.empty() ? name : folder + '/' + name);
        }
    }
    std::sort(files.begin(), files.end());
    // Sorting and then unique keeps each path once, whichever loop added it.
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// Example: "dune/x.img" with token "dune" lies in the folder, while "dune/sub/x.img" does not,
// because the text before its last slash is "dune/sub"; the root token accepts only paths without
// a slash.
bool InSetFolder(const std::string &path, std::string_view setToken) {
    const size_t slash = path.rfind('/');
    if (setToken == PackageLayout::CurrentDir)
        return slash == std::string::npos;
    return slash != std::string::npos && std::string_view(path).substr(0, slash) == setToken;
}

} // namespace PackageFiles
