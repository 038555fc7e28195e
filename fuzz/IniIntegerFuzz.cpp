// The integer grammar of the ini values over any text: what it reads keeps to the grammar, and
// every value it reads reads back the same from its decimal and hexadecimal spellings.
#include "FuzzEntry.h"
#include "IniInteger.h"

#include <cinttypes>
#include <limits>
#include <string>
#include <string_view>

namespace {

std::string Hex(const char *prefix, uint32_t value, bool upper) {
    char text[24];
    std::snprintf(text, sizeof text, upper ? "%s%" PRIX32 : "%s%" PRIx32, prefix, value);
    return text;
}

bool IsBlank(char ch) {
    return ch == ' ' || ch == '\t';
}

bool StartsHex(std::string_view text) {
    return text.starts_with('$') || text.starts_with('x') || text.starts_with('X') ||
           text.starts_with("0x") || text.starts_with("0X");
}

void CheckSign(std::string_view body, std::optional<int32_t> value) {
    if (body.empty() || (body.front() != '+' && body.front() != '-'))
        return;
    const std::string_view rest = body.substr(1);
    if (rest.empty() || rest.front() == '+' || rest.front() == '-' || IsBlank(rest.front())) {
        FUZZ_CHECK(!value); // one sign at most, and the digits follow it at once
        return;
    }
    const std::optional<int32_t> unsignedValue = ParseIniInteger(rest);
    if (body.front() == '+') {
        FUZZ_CHECK(value == unsignedValue);
    } else if (StartsHex(rest)) {
        // A '-' negates the 32-bit pattern, wrapping.
        FUZZ_CHECK(value.has_value() == unsignedValue.has_value());
        if (value)
            FUZZ_CHECK(static_cast<uint32_t>(*value) == 0u - static_cast<uint32_t>(*unsignedValue));
    } else if (unsignedValue) {
        FUZZ_CHECK(value && *value == -*unsignedValue);
    } else if (value) {
        // Only the most negative value has no positive counterpart.
        FUZZ_CHECK(*value == std::numeric_limits<int32_t>::min());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::optional<int32_t> value = ParseIniInteger(text);

    // Leading blanks are skipped; nothing may follow the digits, not even a blank.
    FUZZ_CHECK(ParseIniInteger(" \t" + text) == value);
    if (value) {
        FUZZ_CHECK(!ParseIniInteger(text + " "));
        FUZZ_CHECK(!ParseIniInteger(text + "\t"));
        FUZZ_CHECK(text.find_first_not_of(" \t+-$xX0123456789abcdefABCDEF") == text.npos);
    }

    std::string_view body = text;
    while (!body.empty() && IsBlank(body.front()))
        body.remove_prefix(1);
    CheckSign(body, value);

    if (value) {
        const auto pattern = static_cast<uint32_t>(*value);
        FUZZ_CHECK(ParseIniInteger(std::to_string(*value)) == value);
        for (const char *prefix : {"$", "x", "X", "0x", "0X"}) {
            FUZZ_CHECK(ParseIniInteger(Hex(prefix, pattern, true)) == value);
            FUZZ_CHECK(ParseIniInteger(Hex(prefix, pattern, false)) == value);
        }
    }
    return 0;
}
