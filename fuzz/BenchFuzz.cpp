// The stand-ins' bench over any text: a faulty bench names a line of the file and attaches no
// device; a clean one gives devices within their bounds, in file order; writing a device's new
// firmware back changes that one line (or adds it) and nothing else, and reads back as written.
// Bench integers read back the same from their own decimal and hexadecimal spellings.
#include "Bench.h"
#include "BenchWriteBack.h"
#include "FuzzEntry.h"

#include <cinttypes>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Splits on '\n' only, so a CR stays in its line. The result always has at least one element: ""
// gives one empty line, and "a\n" gives "a" and "".
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == text.npos ? text.npos : end - start));
        if (end == text.npos)
            return lines;
        start = end + 1;
    }
}

// Every field except Firmware and the line positions, so a write-back that changes any other
// setting fails.
bool SameSettings(const Sim::TBenchDevice &a, const Sim::TBenchDevice &b) {
    return a.Label == b.Label && a.Name == b.Name && a.Driver == b.Driver &&
           a.HardwareType == b.HardwareType && a.Card == b.Card && a.Serial == b.Serial &&
           a.EanLow == b.EanLow && a.EanHigh == b.EanHigh && a.HwRevision == b.HwRevision &&
           a.Channels == b.Channels && a.FailItems == b.FailItems && a.ProgramMs == b.ProgramMs &&
           a.ProgramStatus == b.ProgramStatus && a.KeepsFirmware == b.KeepsFirmware;
}

bool SameFirmware(const Sim::TFirmwareVersion &a, const Sim::TFirmwareVersion &b) {
    return a.Major == b.Major && a.Minor == b.Minor && a.Build == b.Build;
}

// Any text that reads as a bench integer must read to the same value from its 0x-prefixed
// upper-case hex and its unsigned decimal. The 16-byte buffer holds the longest hex form,
// "0xFFFFFFFF" plus its terminator.
void CheckIntegerSpellings(std::string_view text) {
    const std::optional<uint32_t> value = Sim::ParseBenchInteger(text);
    if (!value)
        return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%" PRIX32, *value);
    FUZZ_CHECK(Sim::ParseBenchInteger(hex) == value);
    FUZZ_CHECK(Sim::ParseBenchInteger(std::to_string(*value)) == value);
    // For example, 0xFFFFFFFF must also read from "-1", and 0x80000000 from "-2147483648".
    if (*value >= 0x80000000u) // also the negative decimal with the same 32-bit pattern
        FUZZ_CHECK(Sim::ParseBenchInteger(std::to_string(static_cast<int32_t>(*value))) == value);
}

void CheckWriteBack(const std::string &text, const Sim::TBench &bench, size_t size) {
    // The device written is the first of its platform with its card number.
    const Sim::TBenchDevice &chosen = bench.Devices[size % bench.Devices.size()];
    const bool tamo = Sim::IsTamoDriver(chosen.Driver);
    size_t target = 0;
    // The loop always stops, at the latest at chosen's own index, because chosen matches itself.
    while (Sim::IsTamoDriver(bench.Devices[target].Driver) != tamo ||
           bench.Devices[target].Card != chosen.Card)
        ++target;
    const Sim::TBenchDevice &device = bench.Devices[target];
    // The minor number is the size cut to 16 bits, so a size of 70000 gives 4464.
    const Sim::TFirmwareVersion firmware{static_cast<uint16_t>(device.Firmware.Major + 1),
                                         static_cast<uint16_t>(size), 65535};

    std::string written = text;
    FUZZ_CHECK(Sim::SetFirmwareLine(written, tamo, chosen.Card, firmware));

    const Sim::TBench after = Sim::ParseBench("bench.ini", written);
    FUZZ_CHECK(after.Fault.empty());
    FUZZ_CHECK(after.Devices.size() == bench.Devices.size());
    for (size_t i = 0; i < after.Devices.size(); ++i) {
        FUZZ_CHECK(SameSettings(after.Devices[i], bench.Devices[i]));
        FUZZ_CHECK(SameFirmware(after.Devices[i].Firmware,
                                i == target ? firmware : bench.Devices[i].Firmware));
    }

    // Every other line stays as it was.
    const std::vector<std::string> before = Lines(text);
    const std::vector<std::string> now = Lines(written);
    const size_t changed = device.FirmwareLine ? *device.FirmwareLine : device.LastKeyLine + 1;
    FUZZ_CHECK(now.size() == before.size() + (device.FirmwareLine ? 0 : 1));
    for (size_t i = 0; i < now.size(); ++i) {
        if (i == changed)
            continue;
        // After an insertion, a line's earlier index is one less.
        const size_t was = i < changed || device.FirmwareLine ? i : i - 1;
        FUZZ_CHECK(now[i] == before[was]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    CheckIntegerSpellings(text);

    const Sim::TBench bench = Sim::ParseBench("bench.ini", text);
    const size_t lineCount = Lines(text).size();
    if (!bench.Fault.empty()) {
        FUZZ_CHECK(bench.Devices.empty());
        FUZZ_CHECK(bench.Fault.starts_with("bench.ini:"));
        // The fault starts with "bench.ini:", 10 characters long, and strtoul stops at the next
        // colon, so "bench.ini:12: ..." gives 12. Fault lines count from 1.
        const size_t line = std::strtoul(bench.Fault.c_str() + 10, nullptr, 10);
        FUZZ_CHECK(line >= 1 && line <= lineCount);
        FUZZ_CHECK(bench.Fault.find('\n') == bench.Fault.npos); // one line
        return 0;
    }

    size_t previousSection = 0;
    for (size_t i = 0; i < bench.Devices.size(); ++i) {
        const Sim::TBenchDevice &device = bench.Devices[i];
        FUZZ_CHECK(device.Channels >= 1 && device.Channels <= Sim::MaxChannelsPerDevice);
        FUZZ_CHECK(device.ProgramMs >= 0);
        // Sections strictly increase, and each device's lines lie within its own span and end
        // before the next section; these line indexes count from 0.
        FUZZ_CHECK(i == 0 || device.SectionLine > previousSection);
        FUZZ_CHECK(device.SectionLine <= device.LastKeyLine && device.LastKeyLine < lineCount);
        if (device.FirmwareLine)
            FUZZ_CHECK(*device.FirmwareLine > device.SectionLine &&
                       *device.FirmwareLine <= device.LastKeyLine);
        previousSection = device.SectionLine;
        if (i + 1 < bench.Devices.size())
            FUZZ_CHECK(device.LastKeyLine < bench.Devices[i + 1].SectionLine);
    }
    // CheckWriteBack takes a remainder by the device count, so it runs only when devices exist.
    if (!bench.Devices.empty())
        CheckWriteBack(text, bench, size);
    return 0;
}
