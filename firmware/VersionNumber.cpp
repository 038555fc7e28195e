#include "VersionNumber.h"

#include <charconv>

std::string TVersionNumber::DecimalText() const {
    return std::to_string(Major) + '.' + std::to_string(Minor) + '.' + std::to_string(Build);
}

namespace {

// One decimal integer at the start of text, up to the next dot or the end; moves text past it.
std::optional<int64_t> TakeInteger(std::string_view &text) {
    const size_t end = text.find('.');
    const std::string_view field = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end);
    // from_chars takes a minus sign but no plus sign or blanks, as "%d" writes it.
    if (field.empty() || field == "-")
        return std::nullopt;
    int64_t value = 0;
    const auto [last, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || last != field.data() + field.size())
        return std::nullopt;
    return value;
}

bool TakeDot(std::string_view &text) {
    if (!text.starts_with('.'))
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<TVersionNumber> ParseDecimalVersion(std::string_view text) {
    const auto major = TakeInteger(text);
    if (!major || !TakeDot(text))
        return std::nullopt;
    const auto minor = TakeInteger(text);
    if (!minor || !TakeDot(text))
        return std::nullopt;
    const auto build = TakeInteger(text);
    if (!build || !text.empty())
        return std::nullopt;
    return TVersionNumber{*major, *minor, *build};
}
