// The integer grammar of the firmware sets' ini values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Reads text as a 32-bit integer, or nothing when it does not read as one:
//   - leading blanks (spaces and tabs), then at most one '+' or '-';
//   - then either decimal digits whose value lies in the signed 32-bit range,
//   - or a hexadecimal prefix ("$", "x", "X", "0x" or "0X") and one to eight significant hex
//     digits of either case (leading zeros do not count), taken as a 32-bit two's-complement
//     pattern, so "0xFFFFFFFF" reads -1. A '-' before a hex value negates that 32-bit value,
//     wrapping like 32-bit arithmetic: "-0x10" reads -16, "-0xFFFFFFFF" reads 1;
//   - nothing after the digits, not even a blank.
std::optional<int32_t> ParseIniInteger(std::string_view text);
