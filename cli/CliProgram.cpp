#include "CliProgram.h"

#include "CliArguments.h"
#include "DeviceListing.h"
#include "TConsoleLog.h"
#include "TConsoleOutput.h"
#include "TConsoleView.h"

#include "ImportedLibraries.h"
#include "RunReport.h"
#include "TCanLibrary.h"
#include "TCurrentDirectory.h"
#include "TLogindShutdownInhibitor.h"
#include "TOrbelFlashLibrary.h"
#include "TProgrammingRun.h"
#include "TRunLock.h"
#include "TRunReporter.h"
#include "TTamoFlashLibrary.h"
#include "TTone.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace {

const char *const Program = "velmora-firmware-cli";

// A console has no tones: the outcome is in the text and the exit code.
class TSilentTone final : public TTone {
public:
    void Beep(int, int) override {}
};

void PrintError(const QString &message) {
    std::fprintf(stderr, "%s: %s\n", Program, qUtf8Printable(message));
}

int UsageError(const QString &message) {
    PrintError(message);
    std::fprintf(stderr, "Try '%s --help'.\n", Program);
    return CliExit::Usage;
}

void PrintStdout(const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString PackageFolder() {
    return QDir::toNativeSeparators(QDir::currentPath());
}

// The device libraries the run and the lists go through.
struct TLibraries {
    TImportedCanLibrary Can;
    TImportedTamoFlashLibrary Tamo;
    TImportedOrbelFlashLibrary Orbel;

    std::vector<TDeviceListEntry> List() { return ReadDeviceListing(Can, Tamo, Orbel); }
};

int ListCommand(const TCliArguments &arguments, TLibraries &libraries) {
    const std::vector<TDeviceListEntry> devices = libraries.List();
    if (arguments.Json) {
        const QJsonObject json{{QStringLiteral("package"), PackageFolder()},
                               {QStringLiteral("devices"), DevicesJson(devices)}};
        PrintStdout(QJsonDocument(json).toJson(QJsonDocument::Indented));
    } else if (!devices.empty()) {
        PrintStdout(DeviceTable(devices).toLocal8Bit());
    }
    if (devices.empty())
        std::fprintf(stderr, "No device is attached.\n");
    if (!HoldsFirmwareSet(QDir::currentPath()))
        std::fprintf(stderr, "%s holds no firmware set: no new firmware is shown.\n",
                     qUtf8Printable(PackageFolder()));
    return CliExit::Success;
}

// Rows to program, in list order; the serial numbers that matched no device are left in
// unmatched.
std::vector<bool> SelectDevices(const TCliArguments &arguments,
                                const std::vector<TDeviceListEntry> &devices,
                                std::vector<int32_t> &unmatched) {
    std::vector<bool> checked(devices.size(), arguments.All);
    for (const int32_t serial : arguments.Serials) {
        bool found = false;
        for (std::size_t row = 0; row < devices.size(); ++row) {
            if (devices[row].Reading.Serial == serial) {
                checked[row] = true;
                found = true;
            }
        }
        if (!found)
            unmatched.push_back(serial);
    }
    return checked;
}

// Lists what the update will do and asks on the terminal. true: go ahead.
bool Confirmed(const std::vector<TDeviceListEntry> &devices, const std::vector<bool> &checked) {
    std::vector<TDeviceListEntry> chosen;
    for (std::size_t row = 0; row < devices.size(); ++row)
        if (checked[row])
            chosen.push_back(devices[row]);
    std::fprintf(stderr, "Package: %s\n%s", qUtf8Printable(PackageFolder()),
                 qUtf8Printable(DeviceTable(chosen)));
    std::fprintf(stderr,
                 "Update %zu device(s)? Every one is restarted afterwards; do not unplug or "
                 "switch off a device meanwhile. [y/N] ",
                 chosen.size());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    const QString reply = QString::fromLocal8Bit(answer).trimmed().toLower();
    return reply == QLatin1String("y") || reply == QLatin1String("yes");
}

// A signal that would end the program in the middle of programming a device waits for the
// run's end instead, as the window's close does: a device cut off while it is written may not
// start again.
volatile std::sig_atomic_t InterruptedDuringRun = 0;

extern "C" void HoldSignalDuringRun(int) {
    if (InterruptedDuringRun == 0) {
        static const char Message[] =
            "\nvelmora-firmware-cli: the run goes on to its end, so that no device is left "
            "half-programmed; the program ends then.\n";
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, Message, sizeof Message - 1);
    }
    InterruptedDuringRun = 1;
}

class TSignalsHeldDuringRun {
public:
    TSignalsHeldDuringRun() {
        struct sigaction action {};
        action.sa_handler = HoldSignalDuringRun;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (std::size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], &action, &Previous[i]);
        // A reader that went away (a dropped ssh session) must not end the run either; the
        // output is then lost, the programming is not.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &PreviousPipe);
    }
    ~TSignalsHeldDuringRun() {
        for (std::size_t i = 0; i < std::size(Signals); ++i)
            sigaction(Signals[i], &Previous[i], nullptr);
        sigaction(SIGPIPE, &PreviousPipe, nullptr);
    }
    TSignalsHeldDuringRun(const TSignalsHeldDuringRun &) = delete;
    TSignalsHeldDuringRun &operator=(const TSignalsHeldDuringRun &) = delete;

private:
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction Previous[std::size(Signals)]{};
    struct sigaction PreviousPipe {};
};

// 0 when the run showed "Success!" and every device it took was updated, or runs its new
// firmware after a power cycle; 1 otherwise. A device programmed without a readable version, or
// now on another new version than the one offered, took an update: it does not fail the run.
int RunExitCode(const TRunRecord &record, bool listedAfter) {
    if (!listedAfter || !record.OutcomeShown || !record.Success)
        return CliExit::DeviceFailed;
    for (const TDeviceRecord &device : record.Devices) {
        switch (device.Result) {
        case TDeviceResult::Updated:
        case TDeviceResult::UpdatedOther:
        case TDeviceResult::AfterPowerCycle:
        case TDeviceResult::VersionUnreadable:
            break;
        case TDeviceResult::DidNotTake:
        case TDeviceResult::NotProgrammed:
        case TDeviceResult::NoFirmware:
        case TDeviceResult::Failed:
        case TDeviceResult::NotFound:
        case TDeviceResult::NotVerified:
            return CliExit::DeviceFailed;
        }
    }
    return CliExit::Success;
}

int UpdateCommand(const TCliArguments &arguments, TLibraries &libraries) {
    if (!arguments.Yes && isatty(STDIN_FILENO) == 0)
        return UsageError(
            QStringLiteral("not updating without --yes: standard input is not a terminal to "
                           "confirm on"));
    if (!HoldsFirmwareSet(QDir::currentPath()))
        return UsageError(QStringLiteral("%1 is not a firmware package folder: it holds no "
                                         "orbelflash.ini or tamoflash.ini where a package "
                                         "keeps them")
                              .arg(PackageFolder()));

    const std::vector<TDeviceListEntry> before = libraries.List();
    std::vector<int32_t> unmatched;
    const std::vector<bool> checked = SelectDevices(arguments, before, unmatched);
    if (!unmatched.empty()) {
        QStringList serials;
        for (const int32_t serial : unmatched)
            serials.append(QString::number(serial));
        return UsageError(QStringLiteral("no attached device has the serial number %1")
                              .arg(serials.join(QStringLiteral(", "))));
    }
    if (std::none_of(checked.begin(), checked.end(), [](bool c) { return c; }))
        return UsageError(QStringLiteral("no device is attached"));

    // Taken before asking, so that what the question shows is what runs; the run keeps it and
    // releases it at its end.
    TFileRunLock lock;
    QString why;
    switch (lock.TryTake(why)) {
    case TRunLock::TResult::Taken:
        break;
    case TRunLock::TResult::HeldElsewhere:
        PrintError(
            QStringLiteral("another run is programming devices on this computer, in a "
                           "window or another velmora-firmware-cli; nothing was started") +
            (why.isEmpty() ? QString() : QStringLiteral(" (the lock is held by %1)").arg(why)));
        return CliExit::Locked;
    case TRunLock::TResult::Unavailable:
        PrintError(QString::fromLatin1(TProgrammingRun::NoRunLockMessage).arg(why));
        return CliExit::DeviceFailed;
    }

    if (!arguments.Yes && !Confirmed(before, checked)) {
        std::fprintf(stderr, "Nothing was updated.\n");
        return CliExit::Usage;
    }

    TConsoleOutput output(stderr, isatty(STDERR_FILENO) != 0);
    TConsoleLog log(output);
    TConsoleView view(output, [&libraries] { return libraries.List(); });
    view.SetDevices(before);
    view.Checked = checked;
    TSilentTone tone;
    // The run's record, verification, summary and saved report, as in the window.
    TRunReporter reporter(view, log);
    // Shutdown and sleep are held off while the run programs devices, where logind is there.
    TLogindShutdownInhibitor inhibitor;
    TProgrammingRun run(view, reporter, libraries.Tamo, libraries.Orbel, tone, &lock, &reporter,
                        &inhibitor);

    bool listedAfter = true;
    {
        const TSignalsHeldDuringRun held;
        try {
            run.Run();
        } catch (const std::exception &error) {
            // Only the run's closing refresh raises.
            listedAfter = false;
            output.StartLine();
            PrintError(QStringLiteral("the devices could not be listed after the run: %1")
                           .arg(QString::fromLocal8Bit(error.what())));
        }
    }
    output.StartLine();
    const TRunRecord &record = reporter.LastRun();
    if (arguments.Json)
        PrintStdout(ReportJson(record));
    return RunExitCode(record, listedAfter);
}

} // namespace

int RunCli(const QStringList &arguments) {
    const TCliParseResult parsed = ParseCliArguments(arguments);
    if (!parsed.Arguments)
        return UsageError(parsed.Error);
    const TCliArguments &options = *parsed.Arguments;
    switch (options.Command) {
    case TCliArguments::TCommand::Help:
        PrintStdout(CliUsage().toLocal8Bit());
        return CliExit::Success;
    case TCliArguments::TCommand::Version:
        PrintStdout(QByteArray(Program) + ' ' + VELMORA_VERSION + '\n');
        return CliExit::Success;
    case TCliArguments::TCommand::List:
    case TCliArguments::TCommand::Update:
        break;
    }

    if (!options.Package.isEmpty()) {
        try {
            TCurrentDirectory::Set(options.Package.toStdString());
        } catch (const std::filesystem::filesystem_error &error) {
            return UsageError(
                QStringLiteral("cannot use %1 as the firmware package folder: %2")
                    .arg(options.Package, QString::fromStdString(error.code().message())));
        }
    }

    if (const std::string fault = BindImportedLibraries(); !fault.empty()) {
        PrintError(QStringLiteral("%1 Install the program again, or the device libraries it came "
                                  "with.")
                       .arg(QString::fromLocal8Bit(fault)));
        return CliExit::DeviceFailed;
    }
    TLibraries libraries;
    try {
        if (options.Command == TCliArguments::TCommand::List)
            return ListCommand(options, libraries);
        return UpdateCommand(options, libraries);
    } catch (const std::exception &error) {
        PrintError(QString::fromLocal8Bit(error.what()));
        return CliExit::DeviceFailed;
    }
}
