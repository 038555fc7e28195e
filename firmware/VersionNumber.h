// A firmware version as numbers, so that versions written differently compare: the device list
// shows a device's firmware in decimal ("3.5.31") and a set's version in hexadecimal when it
// comes from an image header ("3.5.1F"), in decimal when it comes from the set's ini.
#pragma once

// Qt's moc cannot read the standard library's concepts, which <compare> brings in.
#ifndef Q_MOC_RUN
#include <compare>
#endif
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TVersionNumber {
    int64_t Major = 0;
    int64_t Minor = 0;
    int64_t Build = 0;

    friend bool operator==(const TVersionNumber &, const TVersionNumber &) = default;
    // Newer is greater: major, then minor, then build.
    friend auto operator<=>(const TVersionNumber &, const TVersionNumber &) = default;
    // "major.minor.build" in decimal.
    std::string DecimalText() const;
};

// Three decimal integers, each with an optional minus sign, joined by dots ("%d.%d.%d" as the
// device list and the ini fallback write them); nothing else may stand in the text.
std::optional<TVersionNumber> ParseDecimalVersion(std::string_view text);

// The version a package's set offers a device: the text its "New firmware version" cell shows,
// and the same as numbers, taken from where the text came from (none when the text is empty).
struct TOfferedVersion {
    std::string Text;
    std::optional<TVersionNumber> Number;
    friend bool operator==(const TOfferedVersion &, const TOfferedVersion &) = default;
};
