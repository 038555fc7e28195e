// A read-only ini file: "[section]" lines and "key=value" lines, section and key names matched
// without regard to (ASCII) case, as the firmware sets' ini files are read on their home platform.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    // Reads the whole file at once. A file that is missing or cannot be read holds nothing, so
    // every lookup answers its default.
    explicit TIniFile(const std::filesystem::path &file);

    // Parses ini text directly (for text that is not in a file).
    static TIniFile FromText(std::string_view text);

    // The value of the first key of that name in the first section of that name that has it;
    // blanks around names and values and the line ending (LF or CR LF) are not part of them.
    std::string ReadString(std::string_view section, std::string_view key,
                           const std::string &defaultValue) const;
    // The value read with ParseIniInteger; a missing key, an empty value or one that does not
    // read as an integer gives defaultValue.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t defaultValue) const;
    // Section names in the order they appear.
    std::vector<std::string> Sections() const;

private:
    TIniFile() = default;
    void Parse(std::string_view text);

    struct TEntry {
        std::string Key;
        std::string Value;
    };
    struct TSection {
        std::string Name;
        std::vector<TEntry> Entries;
    };
    std::vector<TSection> SectionList;
};
