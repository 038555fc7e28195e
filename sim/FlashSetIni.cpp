/*
 * Reads a set's ini file line by line, keeping only the Products and HwRevisions lists of its
 * [default] section. ReadSetFit parses Products as hexadecimal and HwRevisions as decimal, and
 * TSetFit::Fits then checks a product and an optional revision against them. LocalMatchPath turns
 * the program's backslash paths into slash paths before they are read.
 */
#include "FlashSetIni.h"

#include "Bench.h"

#include <algorithm>
#include <cctype>

namespace Sim {
namespace {

// Compares case-insensitively, character by character. The cast to unsigned char keeps tolower
// from receiving a negative value.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Splits on commas and trims each entry. In hex, "0x1A, 2B,zz" gives {0x1A, 0x2B}, and zz is
// dropped because ParseDigits rejects it. The 0x prefix is removed only when digits follow it.
std::vector<uint32_t> ParseList(std::string_view text, bool hex) {
    std::vector<uint32_t> values;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view entry = Trim(text.substr(0, comma));
        text = comma == text.npos ? std::string_view() : text.substr(comma + 1);
        if (hex && entry.size() > 2 && entry[0] == '0' && (entry[1] == 'x' || entry[1] == 'X'))
            entry.remove_prefix(2);
        if (const auto value = ParseDigits(entry, hex ? 16 : 10))
            values.push_back(*value);
    }
    return values;
}

} // namespace

// An empty Products list fits no product. A revision is checked only when one is given and the
// file has HwRevisions. An HwRevisions key with no readable values then fits no revision.
bool TSetFit::Fits(uint32_t product, std::optional<uint32_t> hwRevision) const {
    if (std::find(Products.begin(), Products.end(), product) == Products.end())
        return false;
    if (!hwRevision || !HwRevisions)
        return true;
    return std::find(HwRevisions->begin(), HwRevisions->end(), *hwRevision) != HwRevisions->end();
}

std::optional<TSetFit> ReadSetFit(const std::string &path) {
    std::string text;
    if (ReadWholeFile(path, text) != 0)
        return std::nullopt;

    TSetFit fit;
    // inDefault turns on at [default] and off at any other section header. A header with no ']'
    // also turns it off.
    bool inDefault = false;
    bool haveProducts = false;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, end));
        rest = end == rest.npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            // For "[default]", close is 8, so the name read is substr(1, 7), "default".
            inDefault = close != line.npos && SameText(Trim(line.substr(1, close - 1)), "default");
            continue;
        }
        const size_t equals = line.find('=');
        // Lines outside [default], and lines without '=', are skipped.
        if (!inDefault || equals == line.npos)
            continue;
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // The first occurrence of a key counts, as with the usual ini readers.
        if (SameText(key, "Products") && !haveProducts) {
            fit.Products = ParseList(value, true);
            haveProducts = true;
        } else if (SameText(key, "HwRevisions") && !fit.HwRevisions) {
            fit.HwRevisions = ParseList(value, false);
        }
    }
    return fit;
}

std::string LocalMatchPath(const char *path) {
    std::string local = path;
    std::replace(local.begin(), local.end(), '\\', '/');
    return local;
}

} // namespace Sim
