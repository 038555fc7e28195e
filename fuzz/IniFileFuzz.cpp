// The ini reader over any text: section names and values come out trimmed and whole, lookups
// ignore ASCII case, integers read as the value grammar says, and the first key of a name in the
// first section of a name that has it wins over any later one.
#include "FuzzEntry.h"
#include "IniInteger.h"
#include "TIniFile.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// A name the lookups may be asked for; at most this many of each kind, to keep a run quick.
constexpr size_t MaxNames = 12;

bool IsSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

bool IsTrimmed(std::string_view text) {
    return text.empty() || (!IsSpace(text.front()) && !IsSpace(text.back()));
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string Fold(std::string_view text, bool upper) {
    std::string folded(text);
    for (char &ch : folded) {
        if (upper && ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        else if (!upper && ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    }
    return folded;
}

void AddName(std::vector<std::string> &names, std::string_view name) {
    if (names.size() >= MaxNames)
        return;
    const std::string folded = Fold(name, false);
    for (const std::string &known : names) {
        if (Fold(known, false) == folded)
            return;
    }
    names.emplace_back(name);
}

// Candidate keys: what stands before the '=' of each line.
std::vector<std::string> CandidateKeys(std::string_view text) {
    std::vector<std::string> keys;
    while (!text.empty() && keys.size() < MaxNames) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == text.npos ? text.size() : end + 1);
        const size_t equals = line.find('=');
        if (equals != line.npos)
            AddName(keys, Trim(line.substr(0, equals)));
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const TIniFile ini = TIniFile::FromText(text);

    std::vector<std::string> sections;
    for (const std::string &name : ini.Sections()) {
        FUZZ_CHECK(name.find('\n') == name.npos && name.find(']') == name.npos);
        FUZZ_CHECK(IsTrimmed(name));
        AddName(sections, name);
    }
    const std::vector<std::string> keys = CandidateKeys(text);

    // Values never hold a line feed, so it marks "not found".
    const std::string missing = "\n";
    std::string appended = "\n";
    std::vector<std::string> found;
    for (const std::string &section : sections) {
        for (const std::string &key : keys) {
            const std::string value = ini.ReadString(section, key, missing);
            found.push_back(value);
            if (value != missing) {
                FUZZ_CHECK(value.find('\n') == value.npos && IsTrimmed(value));
                FUZZ_CHECK(ini.ReadString(Fold(section, true), Fold(key, false), missing) == value);
                FUZZ_CHECK(ini.ReadString(Fold(section, false), Fold(key, true), missing) == value);
            }
            const int32_t fallback = -7;
            FUZZ_CHECK(ini.ReadInteger(section, key, fallback) ==
                       (value == missing ? fallback : ParseIniInteger(value).value_or(fallback)));
            appended +=
                "[" + section + "]\n" + key + "=later " + std::to_string(found.size()) + "\n";
        }
    }
    if (found.empty())
        return 0;

    // The same pairs given again at the end: a pair already there keeps its first value, and a
    // pair that was missing now reads the value given for it.
    const TIniFile later = TIniFile::FromText(std::string(text) + appended);
    size_t pair = 0;
    for (const std::string &section : sections) {
        for (const std::string &key : keys) {
            const std::string &before = found[pair++];
            const std::string value = later.ReadString(section, key, missing);
            if (before != missing)
                FUZZ_CHECK(value == before);
            else if (!key.starts_with(';') && !key.starts_with('['))
                FUZZ_CHECK(value == "later " + std::to_string(pair));
        }
    }
    return 0;
}
