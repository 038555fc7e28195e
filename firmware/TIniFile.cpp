/*
 * Loads ini text, from a file or from a string, into sections kept in file order, each holding its
 * entries in file order. Lookups then scan that list linearly, comparing section and key names
 * with ASCII case folding. Duplicate sections and keys are all kept, and a lookup answers with the
 * first match.
 */
#include "TIniFile.h"

#include "IniInteger.h"

#include "RegularFile.h"

#include <cerrno>
#include <optional>
#include <unistd.h>

namespace {

// The six C-locale blanks, tested on the char itself, so any byte above 127 is never a blank.
bool IsSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only A to Z fold, so non-ASCII bytes must match exactly.
char FoldAscii(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

} // namespace

TIniFile::TIniFile(const std::filesystem::path &file) {
    // A pipe planted at a set's ini would make the read wait for a writer: it holds nothing.
    const int fd = RegularFile::Open(file.c_str());
    if (fd < 0)
        return;
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; only a real error gives up the whole file.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return; // a read error: treat the file as unreadable rather than half-read
        }
        if (got == 0)
            break;
        text.append(buffer, size_t(got));
    }
    ::close(fd);
    Parse(text);
}

TIniFile TIniFile::FromText(std::string_view text) {
    TIniFile ini;
    ini.Parse(text);
    return ini;
}

void TIniFile::Parse(std::string_view text) {
    // An editor's UTF-8 byte order mark is not part of the first line.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    TSection *current = nullptr;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // For "Port = 3\r\n", the slice up to '\n' trims to "Port = 3".
        std::string_view line = Trim(text.substr(0, end)); // drops a CR line ending too
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            line.remove_prefix(1);
            // "[Main] junk" keeps "Main"; without a ']' the rest of the line is the name, so "[
            // Main" also gives "Main".
            line = line.substr(0, line.find(']'));
            // emplace_back may move earlier sections, but current is always re-pointed at the
            // newest one, and only that one is written through it.
            current = &SectionList.emplace_back(TSection{std::string(Trim(line)), {}});
            continue;
        }
        // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c"; "=x" gives an empty
        // key.
        const size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos)
            continue; // keys before the first section and lines without '=' name nothing
        current->Entries.push_back(TEntry{std::string(Trim(line.substr(0, equals))),
                                          std::string(Trim(line.substr(equals + 1)))});
    }
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 const std::string &defaultValue) const {
    // A key missing from the first matching section is still looked for in later sections of the
    // same name.
    for (const TSection &candidate : SectionList) {
        if (!SameName(candidate.Name, section))
            continue;
        for (const TEntry &entry : candidate.Entries) {
            if (SameName(entry.Key, key))
                return entry.Value;
        }
    }
    return defaultValue;
}

int32_t TIniFile::ReadInteger(std::string_view section, std::string_view key,
                              int32_t defaultValue) const {
    // The empty default sends a missing key down the same failed-parse path as an empty value.
    const std::optional<int32_t> value = ParseIniInteger(ReadString(section, key, {}));
    return value.value_or(defaultValue);
}

// A name that appears twice in the file is listed twice.
std::vector<std::string> TIniFile::Sections() const {
    std::vector<std::string> names;
    for (const TSection &section : SectionList)
        names.push_back(section.Name);
    return names;
}
