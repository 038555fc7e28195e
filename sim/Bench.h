// The bench: an ini file, named by VELMORA_BENCH, describing the devices attached to the
// machine, one section per device in attach order. All three stand-ins read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Sim {

struct TFirmwareVersion {
    uint16_t Major = 0;
    uint16_t Minor = 0;
    uint16_t Build = 0;

    std::string Text() const;
};

struct TBenchDevice {
    std::string Label;
    std::optional<std::string> Name; // without a name the device-name read fails
    std::string Driver;
    uint32_t HardwareType = 0;
    uint32_t Card = 0;
    uint32_t Serial = 0;
    TFirmwareVersion Firmware;
    uint32_t EanLow = 0;
    uint32_t EanHigh = 0;
    uint32_t HwRevision = 0;
    int32_t Channels = 1;
    std::set<int32_t> FailItems;
    int32_t ProgramMs = 3000;
    // Writing progress as carriage-return updates of one line ("\rWriting block k/n"), this
    // many; 0 prints a percentage a piece.
    int32_t ProgressUpdates = 0;
    int32_t ProgramStatus = 0;
    // Programming reports success but the device keeps its firmware: an update that does not take.
    bool KeepsFirmware = false;
    // How the programming call fails after its first progress text, as closed code can.
    enum class TProgramFault { None, Crash, Abort, Hang };
    TProgramFault ProgramFault = TProgramFault::None;
    // How the identification call (GetEan, GetEanOrbel) fails, before it writes anything.
    TProgramFault IdentifyFault = TProgramFault::None;
    // Output as some closed libraries make it: one line of this many characters printed as one
    // piece; text written to the process's own stdout and stderr; the call's last printed piece
    // (C escapes decoded, so that it may hold control characters or stop short of a line break).
    int32_t LongLineBytes = 0;
    std::string StrayOutput;
    std::string LastPiece;

    // Where the section sits in the file (0-based line indexes), to write the firmware back.
    size_t SectionLine = 0;
    size_t LastKeyLine = 0;
    std::optional<size_t> FirmwareLine;
};

struct TBench {
    std::vector<TBenchDevice> Devices;
    // One line naming the file, the line and the fault; empty when the bench reads cleanly.
    // A faulty bench attaches no device.
    std::string Fault;
};

// Most channels one device may have.
inline constexpr int32_t MaxChannelsPerDevice = 64;

TBench ParseBench(const std::string &path, std::string_view text);
TBench ReadBench(const std::string &path);
// Reads a whole file; returns 0 or the errno of the failure.
int ReadWholeFile(const std::string &path, std::string &content);
// Reads from the descriptor's current position to the end; returns 0 or the errno.
int ReadWholeDescriptor(int fd, std::string &content);

// The fault of a bench file that cannot be read.
std::string UnreadableBenchFault(const std::string &path, int error);
// Writes the fault to stderr as one line.
void ReportBenchFault(const std::string &fault);

// The text with control bytes, backslashes and bytes that are no UTF-8 written as C escapes
// (\t, \r, \n, \\, \xNN), so that a report of a binary bench stays one readable line.
std::string EscapedText(std::string_view text);

// The device platform served by the tamo flash library: a driver text beginning with "qcanl",
// in either case; every other device belongs to the orbel flash library.
bool IsTamoDriver(std::string_view driver);

// Bench integers: decimal with an optional minus sign, or hexadecimal after "0x"; the value
// must fit in 32 bits and is kept as its 32-bit pattern.
std::optional<uint32_t> ParseBenchInteger(std::string_view text);
// Digits of the given base (10 or 16, letters in either case) as an unsigned 32-bit value;
// nothing else may stand in the text.
std::optional<uint32_t> ParseDigits(std::string_view text, unsigned base);

std::string_view Trim(std::string_view text);

} // namespace Sim
