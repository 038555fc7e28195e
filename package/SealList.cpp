/*
 * Writes and parses SHA256SUMS in sha256sum's text format, one "<64 hex>  <path>" line per file,
 * and decides which paths may appear in it. Read stops at the first bad line and reports its
 * 1-based number, so a list is either accepted whole or refused.
 */
#include "SealList.h"

#include <QCoreApplication>

#include <algorithm>
#include <set>

namespace SealList {

namespace {

QString Said(const char *sentence) {
    return QCoreApplication::translate("SealList", sentence);
}

// Either case is accepted; Read lowers the digest afterwards, so it compares equal with
// DigestFile's lower-case output.
bool IsHexDigest(QByteArrayView text) {
    if (text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), [](char ch) {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    });
}

} // namespace

std::optional<QString> PathRefusal(const std::string &path) {
    if (path.find_first_of("\n\r") != std::string::npos)
        return Said(QT_TRANSLATE_NOOP("SealList", "its name holds a line break"));
    // sha256sum escapes a backslash, and the flash libraries take it for a folder separator.
    if (path.find('\\') != std::string::npos)
        return Said(QT_TRANSLATE_NOOP("SealList", "its name holds a backslash"));
    const QByteArray bytes = QByteArray::fromStdString(path);
    // A round trip through QString changes any byte sequence that is not valid UTF-8, so a
    // mismatch marks such a name.
    if (QString::fromUtf8(bytes).toUtf8() != bytes)
        return Said(QT_TRANSLATE_NOOP("SealList", "its name is not UTF-8 text"));
    return std::nullopt;
}

// Adds the rules for a path read from a list: it is not empty, not absolute, and has no empty, "."
// or ".." component.
std::optional<QString> ListedPathRefusal(const std::string &path) {
    if (const auto refused = PathRefusal(path))
        return refused;
    if (path.empty() || path.front() == '/')
        return Said(QT_TRANSLATE_NOOP("SealList", "it is not a path inside the package"));
    size_t start = 0;
    // The <= lets the last component be checked: for "a/" the second pass sees the empty part
    // after the slash and refuses it, as it does for "a//b".
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = std::string_view(path).substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return Said(QT_TRANSLATE_NOOP("SealList", "it is not a path inside the package"));
        start = end + 1;
    }
    return std::nullopt;
}

// entries is taken by value, so sorting leaves the caller's vector alone; two spaces between hash
// and path is sha256sum's text-mode form.
QByteArray Write(std::vector<TEntry> entries) {
    std::sort(entries.begin(), entries.end(),
              [](const TEntry &a, const TEntry &b) { return a.Path < b.Path; });
    QByteArray text;
    for (const TEntry &entry : entries)
        text += entry.Sha256.toLatin1() + "  " + QByteArray::fromStdString(entry.Path) + '\n';
    return text;
}

TRead Read(const QByteArray &text) {
    TRead read;
    std::set<std::string> seen;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const QString number = QString::number(i + 1);
        // Splitting on a line break leaves one empty piece after a final line break, and that
        // piece is skipped. Any other empty line is an error, and an empty text yields no entries
        // and no error.
        if (line.isEmpty()) {
            if (i + 1 == lines.size())
                break; // the line break that ends the last line
            read.Error = Said(QT_TRANSLATE_NOOP("SealList", "line %1 is empty")).arg(number);
            return read;
        }
        // 67 bytes is 64 hex digits, a space, a mode character (a space or '*') and at least one
        // path byte.
        if (line.size() < 67 || !IsHexDigest(line.first(64)) || line[64] != ' ' ||
            (line[65] != ' ' && line[65] != '*')) {
            read.Error =
                Said(QT_TRANSLATE_NOOP("SealList", "line %1 is not a sha256sum line")).arg(number);
            return read;
        }
        const std::string path = line.mid(66).toStdString();
        if (const auto refused = ListedPathRefusal(path)) {
            read.Error = Said(QT_TRANSLATE_NOOP("SealList", "line %1 names %2: %3"))
                             .arg(number, QString::fromUtf8(line.mid(66)), *refused);
            return read;
        }
        // A path listed twice is refused, so each entry names a distinct path.
        if (!seen.insert(path).second) {
            read.Error = Said(QT_TRANSLATE_NOOP("SealList", "line %1 lists %2 a second time"))
                             .arg(number, QString::fromStdString(path));
            return read;
        }
        read.Entries.push_back({path, QString::fromLatin1(line.first(64)).toLower()});
    }
    return read;
}

} // namespace SealList
