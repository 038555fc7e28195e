/*
 * Parses an ini value by hand. ParseIniInteger strips leading blanks and a sign, chooses decimal
 * or hexadecimal by the prefix, and hands the rest to ParseDecimalDigits or ParseHexDigits. Both
 * reject any character that is not a digit of their base, so trailing text or blanks fail the
 * whole value.
 */
#include "IniInteger.h"

#include <limits>

namespace {

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

int HexDigitValue(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

std::optional<uint32_t> ParseHexDigits(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    uint32_t value = 0;
    int significant = 0;
    for (const char ch : digits) {
        const int digit = HexDigitValue(ch);
        if (digit < 0)
            return std::nullopt;
        // Skipping leading zeros lets "0x00000000FF" pass the eight-digit limit, and "0x0" reads 0
        // with no significant digit.
        if (significant == 0 && digit == 0)
            continue; // a leading zero
        if (++significant > 8)
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

std::optional<int32_t> ParseDecimalDigits(std::string_view digits, bool negative) {
    if (digits.empty())
        return std::nullopt;
    // The magnitude of the most negative value is one more than the largest positive one.
    const int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + (negative ? 1 : 0);
    int64_t value = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9')
            return std::nullopt;
        // value never exceeds limit before this step, so value * 10 + 9 stays far inside int64_t.
        value = value * 10 + (ch - '0');
        // With this limit "-2147483648" reads while "2147483648" fails.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

} // namespace

std::optional<int32_t> ParseIniInteger(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;

    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    const std::string_view rest = text.substr(at);

    size_t prefix = 0;
    // A leading '0' matches none of the one-character prefixes, so "0x" falls to the second test;
    // "0" alone stays decimal.
    if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X'))
        prefix = 1;
    else if (rest.starts_with("0x") || rest.starts_with("0X"))
        prefix = 2;
    // An empty rest, as in "" or "-", reaches ParseDecimalDigits and reads as nothing.
    if (prefix == 0)
        return ParseDecimalDigits(rest, negative);

    const std::optional<uint32_t> pattern = ParseHexDigits(rest.substr(prefix));
    if (!pattern)
        return std::nullopt;
    const uint32_t value = negative ? 0u - *pattern : *pattern;
    return static_cast<int32_t>(value); // two's complement: 0xFFFFFFFF is -1
}
