/*
 * Reads a simulated bench: a text of [device] sections and key=value lines that becomes TBench's
 * device list, or else a Fault naming the file and line. ParseBench strips a byte order mark,
 * splits and trims lines, and skips comments. It checks that each key is known, comes inside a
 * section and is not repeated, then hands the key to ApplyValue, which parses the value into the
 * device's field. On the first fault the devices are cleared and only the Fault is kept. ReadBench
 * first reads the whole file with POSIX open and read. EscapedText makes every path and quoted
 * value in a message show control bytes as escapes.
 */
#include "Bench.h"

#include "SimEnvironment.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Sim {

// Three decimal parts joined by dots, for example 1.2.30.
std::string TFirmwareVersion::Text() const {
    return std::to_string(Major) + "." + std::to_string(Minor) + "." + std::to_string(Build);
}

// Carriage return counts as blank so CRLF lines trim cleanly; newlines are gone already because
// callers split on them.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// "0x" needs at least one digit after it; "0x" alone falls to decimal and fails on the x. A minus
// sign wraps to two's complement: "-1" gives 0xFFFFFFFF, "-2147483648" gives 0x80000000, and
// "-2147483649" is rejected. "-0" gives 0, because the 2^32 result is cut to 32 bits. A hex value
// cannot be negative: "-0x5" fails in ParseDigits.
std::optional<uint32_t> ParseBenchInteger(std::string_view text) {
    bool negative = false;
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && text[0] == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::optional<uint32_t> value = ParseDigits(text, base);
    if (!value)
        return std::nullopt;
    if (negative) {
        if (*value > 0x80000000u)
            return std::nullopt;
        return static_cast<uint32_t>(0x100000000ull - *value);
    }
    return value;
}

// Rejects empty text, signs and spaces. The value is built in 64 bits and checked after each
// digit, so it can never wrap: "4294967296" fails at its last digit.
std::optional<uint32_t> ParseDigits(std::string_view text, unsigned base) {
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    for (const char ch : text) {
        const int lower = std::tolower(static_cast<unsigned char>(ch));
        unsigned digit = 0;
        if (lower >= '0' && lower <= '9')
            digit = static_cast<unsigned>(lower - '0');
        else if (base == 16 && lower >= 'a' && lower <= 'f')
            digit = static_cast<unsigned>(lower - 'a' + 10);
        else
            return std::nullopt;
        value = value * base + digit;
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

// A case-insensitive prefix test: any driver name starting with those five letters matches, and a
// shorter name never does.
bool IsTamoDriver(std::string_view driver) {
    constexpr std::string_view tamo = "qcanl";
    if (driver.size() < tamo.size())
        return false;
    for (size_t i = 0; i < tamo.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(driver[i])) != tamo[i])
            return false;
    return true;
}

namespace {

std::optional<TFirmwareVersion> ParseFirmware(std::string_view text) {
    uint32_t parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        const size_t dot = i < 2 ? text.find('.') : std::string_view::npos;
        if (i < 2 && dot == std::string_view::npos)
            return std::nullopt;
        const std::string_view part = text.substr(0, dot);
        if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != part.npos)
            return std::nullopt;
        parts[i] = static_cast<uint32_t>(std::stoul(std::string(part)));
        if (parts[i] > 0xFFFF)
            return std::nullopt;
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return TFirmwareVersion{static_cast<uint16_t>(parts[0]), static_cast<uint16_t>(parts[1]),
                            static_cast<uint16_t>(parts[2])};
}

// A value with the C escapes \n, \r, \t, \e, \\ and \xNN; false for any other escape.
bool Unescaped(std::string_view value, std::string &text) {
    text.clear();
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            text += value[i];
            continue;
        }
        // A backslash at the end has nothing to escape and fails.
        if (++i == value.size())
            return false;
        switch (value[i]) {
        case 'n':
            text += '\n';
            break;
        case 'r':
            text += '\r';
            break;
        case 't':
            text += '\t';
            break;
        case 'e':
            text += '\x1B';
            break;
        case '\\':
            text += '\\';
            break;
        case 'x': {
            // \x takes exactly the next two characters as hex, for example \x1F gives byte 31.
            // Fewer than two left, a non-hex character or \x00 fails.
            const auto code = i + 2 < value.size()
                                  ? ParseBenchInteger("0x" + std::string(value.substr(i + 1, 2)))
                                  : std::nullopt;
            if (!code || *code == 0)
                return false;
            text += static_cast<char>(*code);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// Applies one key to the device; false when the value does not read.
bool ParseFault(std::string_view value, TBenchDevice::TProgramFault &fault) {
    using TFault = TBenchDevice::TProgramFault;
    if (value == "crash")
        fault = TFault::Crash;
    else if (value == "abort")
        fault = TFault::Abort;
    else if (value == "hang")
        fault = TFault::Hang;
    else if (value.empty() || value == "none")
        fault = TFault::None;
    else
        return false;
    return true;
}

bool ApplyValue(TBenchDevice &device, std::string_view key, std::string_view value) {
    // Accepts a negative value too, stored wrapped as an unsigned field.
    const auto integer = [&](uint32_t &field) {
        const auto parsed = ParseBenchInteger(value);
        if (parsed)
            field = *parsed;
        return parsed.has_value();
    };
    const auto bounded = [&](int32_t &field, int64_t low, int64_t high) {
        const auto parsed = ParseBenchInteger(value);
        if (!parsed)
            return false;
        // The wrapped value is read back as signed, so "-1" is -1 here before the bounds are
        // checked.
        const int64_t signedValue = static_cast<int32_t>(*parsed);
        // A decimal above the signed range is out of bounds, not a negative number.
        if (value.front() != '-' && *parsed > 0x7FFFFFFFu)
            return false;
        if (signedValue < low || signedValue > high)
            return false;
        field = static_cast<int32_t>(signedValue);
        return true;
    };

    if (key == "name") {
        device.Name = std::string(value);
        return true;
    }
    if (key == "driver") {
        device.Driver = std::string(value);
        return true;
    }
    if (key == "hardware_type")
        return integer(device.HardwareType);
    if (key == "card")
        return integer(device.Card);
    if (key == "serial")
        return integer(device.Serial);
    if (key == "hw_revision")
        return integer(device.HwRevision);
    if (key == "firmware") {
        const auto firmware = ParseFirmware(value);
        if (firmware)
            device.Firmware = *firmware;
        return firmware.has_value();
    }
    // The form is "low:high", with spaces allowed around each side.
    if (key == "ean") {
        const size_t colon = value.find(':');
        if (colon == value.npos)
            return false;
        const auto low = ParseBenchInteger(Trim(value.substr(0, colon)));
        const auto high = ParseBenchInteger(Trim(value.substr(colon + 1)));
        if (!low || !high)
            return false;
        device.EanLow = *low;
        device.EanHigh = *high;
        return true;
    }
    if (key == "channels")
        return bounded(device.Channels, 1, MaxChannelsPerDevice);
    if (key == "program_ms")
        return bounded(device.ProgramMs, 0, INT32_MAX);
    if (key == "progress_updates")
        return bounded(device.ProgressUpdates, 0, 1000000);
    // Any 32-bit value, read as signed: "-5" and "0xFFFFFFFB" both store -5.
    if (key == "program_status") {
        uint32_t status = 0;
        if (!integer(status))
            return false;
        device.ProgramStatus = static_cast<int32_t>(status);
        return true;
    }
    // Only 0 or 1 is accepted.
    if (key == "keeps_firmware") {
        int32_t keeps = 0;
        if (!bounded(keeps, 0, 1))
            return false;
        device.KeepsFirmware = keeps == 1;
        return true;
    }
    if (key == "program_fault")
        return ParseFault(value, device.ProgramFault);
    if (key == "long_line_bytes")
        return bounded(device.LongLineBytes, 0, 1 << 30);
    if (key == "stray_output")
        return Unescaped(value, device.StrayOutput);
    if (key == "last_piece")
        return Unescaped(value, device.LastPiece);
    if (key == "identify_fault")
        return ParseFault(value, device.IdentifyFault);
    // Comma-separated; an empty value clears the set, an empty item such as in "1,,2" fails, and
    // duplicates collapse. Items are read as signed after wrapping.
    if (key == "fail_items") {
        std::set<int32_t> items;
        if (!value.empty()) {
            std::string_view rest = value;
            while (true) {
                const size_t comma = rest.find(',');
                const auto item = ParseBenchInteger(Trim(rest.substr(0, comma)));
                if (!item)
                    return false;
                items.insert(static_cast<int32_t>(*item));
                if (comma == rest.npos)
                    break;
                rest = rest.substr(comma + 1);
            }
        }
        device.FailItems = std::move(items);
        return true;
    }
    // Reached only for a key that ApplyValue does not handle.
    return false;
}

bool IsKnownKey(std::string_view key) {
    // Must stay in step with ApplyValue: a key listed here but not handled there would be reported
    // as a bad value rather than an unknown key.
    static constexpr std::string_view keys[] = {"name",
                                                "driver",
                                                "hardware_type",
                                                "card",
                                                "serial",
                                                "firmware",
                                                "ean",
                                                "hw_revision",
                                                "channels",
                                                "fail_items",
                                                "program_ms",
                                                "program_status",
                                                "progress_updates",
                                                "keeps_firmware",
                                                "program_fault",
                                                "long_line_bytes",
                                                "stray_output",
                                                "last_piece",
                                                "identify_fault"};
    for (const auto known : keys)
        if (key == known)
            return true;
    return false;
}

// Long enough for any sound value; a binary bench has no line breaks to end a quotation.
constexpr size_t MaxQuoted = 60;

// Clips to MaxQuoted bytes before escaping and marks the cut with "..." outside the quotes. A
// multi-byte character split by the cut shows its leading bytes as \x escapes.
std::string Quoted(std::string_view text) {
    if (text.size() > MaxQuoted)
        return "\"" + EscapedText(text.substr(0, MaxQuoted)) + "\"...";
    return "\"" + EscapedText(text) + "\"";
}

} // namespace

TBench ParseBench(const std::string &path, std::string_view text) {
    TBench bench;
    // Each fault drops all devices, keeps the first fault only and shows one-based line numbers.
    const auto fail = [&](size_t lineIndex, const std::string &fault) {
        bench.Devices.clear();
        bench.Fault = EscapedText(path) + ":" + std::to_string(lineIndex + 1) + ": " + fault;
        return bench;
    };
    // A leading UTF-8 byte order mark is dropped so the first line's header or key reads.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);

    std::set<std::string, std::less<>> seenKeys;
    size_t lineIndex = 0;
    // The loop runs while start <= size, so the text after the last newline is read even when
    // empty; text ending in a newline yields one empty line, which is skipped.
    for (size_t start = 0; start <= text.size(); ++lineIndex) {
        size_t end = text.find('\n', start);
        if (end == text.npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;

        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']')
                return fail(lineIndex, "section header " + Quoted(line) + " lacks its closing ]");
            TBenchDevice &device = bench.Devices.emplace_back();
            // The label is trimmed inside the brackets, so "[]" gives an empty label. SectionLine
            // and LastKeyLine are zero-based indices.
            device.Label = std::string(Trim(line.substr(1, line.size() - 2)));
            device.SectionLine = lineIndex;
            device.LastKeyLine = lineIndex;
            seenKeys.clear();
            continue;
        }
        const size_t equals = line.find('=');
        if (equals == line.npos)
            return fail(lineIndex, "expected key=value or [device], got " + Quoted(line));
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        // An unknown key is reported before a missing [device] section, and a repeated key before
        // a bad value.
        if (!IsKnownKey(key))
            return fail(lineIndex, "unknown key " + Quoted(key));
        if (bench.Devices.empty())
            return fail(lineIndex, "key " + Quoted(key) + " comes before the first [device]");
        if (!seenKeys.insert(std::string(key)).second)
            return fail(lineIndex, "key " + Quoted(key) + " given twice in one device");
        TBenchDevice &device = bench.Devices.back();
        if (!ApplyValue(device, key, value))
            return fail(lineIndex, "bad value " + Quoted(value) + " for " + std::string(key));
        // Line indices stored on the device stay zero-based, unlike the one-based numbers in
        // faults.
        device.LastKeyLine = lineIndex;
        if (key == "firmware")
            device.FirmwareLine = lineIndex;
    }
    return bench;
}

// Returns 0 or the errno of the failed open or read.
int ReadWholeFile(const std::string &path, std::string &content) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ReadWholeDescriptor(fd, content);
    ::close(fd);
    return error;
}

// Reads in 64 KiB pieces until end of file and retries reads cut short by a signal. On error,
// content keeps what was read so far.
int ReadWholeDescriptor(int fd, std::string &content) {
    content.clear();
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            content.append(buffer, static_cast<size_t>(got));
        else if (got == 0)
            return 0;
        else if (errno != EINTR)
            return errno;
    }
}

// An unreadable file gives a bench with only a Fault and no devices.
TBench ReadBench(const std::string &path) {
    std::string content;
    if (const int error = ReadWholeFile(path, content); error != 0) {
        TBench bench;
        bench.Fault = UnreadableBenchFault(path, error);
        return bench;
    }
    return ParseBench(path, content);
}

std::string UnreadableBenchFault(const std::string &path, int error) {
    return EscapedText(path) + ": cannot read the file (" + std::strerror(error) + ")";
}

// One write call straight to the standard error descriptor, so the whole line goes out together;
// its result is ignored.
void ReportBenchFault(const std::string &fault) {
    const std::string line = "velmora bench: " + fault + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

// A well-formed multi-byte UTF-8 sequence is copied as it is. Lead bytes 0xC0, 0xC1 and 0xF5 to
// 0xFF, stray continuation bytes and cut-off sequences fall through byte by byte. Backslash, tab,
// CR and LF get C escapes, and other control bytes and bytes from 0x7F up become \xNN: byte 7
// gives "\x07".
std::string EscapedText(std::string_view text) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    for (size_t i = 0; i < text.size();) {
        const unsigned char ch = byte(i);
        // A whole UTF-8 sequence stays as it is: names may be in any language.
        size_t length = ch < 0x80                  ? 1
                        : ch >= 0xC2 && ch <= 0xDF ? 2
                        : ch >= 0xE0 && ch <= 0xEF ? 3
                        : ch >= 0xF0 && ch <= 0xF4 ? 4
                                                   : 0;
        for (size_t k = 1; k < length; ++k)
            if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80)
                length = 0;
        if (length > 1) {
            escaped.append(text.substr(i, length));
            i += length;
            continue;
        }
        if (ch == '\\')
            escaped += "\\\\";
        else if (ch == '\t')
            escaped += "\\t";
        else if (ch == '\r')
            escaped += "\\r";
        else if (ch == '\n')
            escaped += "\\n";
        else if (ch < 0x20 || ch >= 0x7F) {
            escaped += "\\x";
            escaped += Hex[ch >> 4];
            escaped += Hex[ch & 0xF];
        } else {
            escaped += static_cast<char>(ch);
        }
        ++i;
    }
    return escaped;
}

} // namespace Sim
