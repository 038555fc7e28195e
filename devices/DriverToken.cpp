/*
 * Maps a reported driver name to one of four driver tokens: "qcanyr" by an exact byte match, the
 * others by a case-folded prefix match that reads no further than size bytes or the name's NUL.
 */
#include "DriverToken.h"

#include <cstring>

namespace {

char FoldAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Compares at most count bytes, stopping at a NUL of either side; only a to z are folded.
bool StartsWithFolded(const char *name, std::size_t size, const char *token, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Bytes past size count as NUL, so a name shorter than the token never matches.
        const char n = i < size ? name[i] : '\0';
        if (FoldAsciiLetter(n) != FoldAsciiLetter(token[i]))
            return false;
        if (n == '\0')
            return true;
    }
    return true;
}

} // namespace

std::optional<QString> DriverTokenFromName(const char *name, std::size_t size) {
    // Tested before "qcany", which would also match these bytes.
    if (size >= 6 && std::memcmp(name, "qcanyr", 6) == 0)
        return QStringLiteral("qcanyr");
    if (StartsWithFolded(name, size, "qcany", 5))
        return QStringLiteral("qcany");
    if (StartsWithFolded(name, size, "qcanf", 5))
        return QStringLiteral("qcanf");
    if (StartsWithFolded(name, size, "qcanl", 5))
        return QStringLiteral("qcanl");
    return std::nullopt;
}
