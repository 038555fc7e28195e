// The command line of velmora-firmware-cli, read into what to do. Plain rules, no I/O.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The exit codes, as the manual page gives them.
namespace CliExit {
inline constexpr int Success = 0;      // every device updated, needs a power cycle or was skipped
inline constexpr int DeviceFailed = 1; // a device failed, did not take or was not programmed
inline constexpr int Usage = 2;        // a usage error, no device matched, nothing confirmed
inline constexpr int Locked = 3;       // another run holds the lock
} // namespace CliExit

struct TCliArguments {
    enum class TCommand { Help, Version, List, Update, History, ReportMerge, Package };
    TCommand Command = TCommand::Help;
    // The firmware package folder; empty: the current directory.
    QString Package;
    bool Json = false;
    // update: every listed device the package offers newer firmware, or the devices with these
    // serial numbers (in the order given, each once).
    bool All = false;
    std::vector<int32_t> Serials;
    // update --all: also the devices that run the offered version already (and those whose
    // version cannot be read); also the devices offered an older version.
    bool Reinstall = false;
    bool AllowOlder = false;
    // update: devices left out whatever else says, by serial number (each once).
    std::vector<int32_t> Exclude;
    // update: the interrupted devices of the newest interrupted run, instead of --all or serials.
    bool Resume = false;
    // update: prints what it would do and touches nothing.
    bool DryRun = false;
    // update: no question asked.
    bool Yes = false;
    // How long a call of a flash library may send nothing before it is given up (seconds); none:
    // VELMORA_DEVICE_TIMEOUT, else the default.
    std::optional<int64_t> DeviceTimeout;
    // The limit of every other flash library call, in seconds; none: the environment's.
    std::optional<int64_t> CallTimeout;
    // history: only the runs of the device with this serial number, and at most this many runs.
    std::optional<int32_t> HistorySerial;
    std::optional<int> Limit;
    // report merge: the saved reports and folders of them, the table's format ("csv", "html",
    // "junit", "json"), the file to write it to (empty: standard output), only each device's
    // newest run, and each report's host named by its folder.
    QStringList Reports;
    QString Format = QStringLiteral("csv");
    QString Output;
    bool Latest = false;
    bool HostFromFolder = false;
    // package seal DIR [--sign KEY] | package verify DIR.
    enum class TPackageAction { Seal, Verify };
    TPackageAction PackageAction = TPackageAction::Verify;
    QString PackageDir;
    QString SignKey;
    // list, update, package verify: the trusted keys (none: VELMORA_KEYRING, else the system's
    // folder), and whether an unsealed or unsigned package is refused.
    QString Keyring;
    bool RequireSealed = false;
};

// Whether the command line asks for JSON, read before and whatever else it holds, so that a
// refused command line still answers in JSON.
bool AsksForJson(const QStringList &arguments);

struct TCliParseResult {
    std::optional<TCliArguments> Arguments;
    // Why the command line was refused, naming the argument; empty when it was read.
    QString Error;
};

// Reads the arguments after the program's name. Options may come before or after the command;
// "--" ends the options. --help and --version answer whatever else is given.
TCliParseResult ParseCliArguments(const QStringList &arguments);

// The text of --help.
QString CliUsage();
