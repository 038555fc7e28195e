// The SHA256SUMS file of a sealed package, in the format sha256sum writes and checks: one line
// per file, "<64 hexadecimal digits>  <path>", paths relative to the package's root with "/"
// between folders, sorted by path.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace SealList {

inline constexpr const char *SumsFile = "SHA256SUMS";
inline constexpr const char *SignatureFile = "SHA256SUMS.sig";

struct TEntry {
    std::string Path; // UTF-8, "/" separated
    QString Sha256;   // lower-case hexadecimal
    bool operator==(const TEntry &) const = default;
};

// Why a path cannot be written in the format as sha256sum reads it back unchanged (a line break,
// a backslash, text that is not UTF-8), or none when it can.
std::optional<QString> PathRefusal(const std::string &path);

// Why a listed path cannot name a file of the package: absolute, with "." or ".." or empty
// parts, or not writable in the format; none when it names one.
std::optional<QString> ListedPathRefusal(const std::string &path);

// The file's text for entries, sorted by path.
QByteArray Write(std::vector<TEntry> entries);

struct TRead {
    std::vector<TEntry> Entries;
    // Why the text is no list this program wrote or would accept, naming the line; empty when it
    // was read.
    QString Error;
};
// Reads a file's text: both sha256sum's text ("  ") and binary (" *") markers are accepted; a
// line that is no entry, a path listed twice or a path that leaves the package is an error.
TRead Read(const QByteArray &text);

} // namespace SealList
