#include "CliProgram.h"

#include <QCoreApplication>

#include "CliArguments.h"
#include "DeviceListing.h"
#include "TConsoleLog.h"
#include "TConsoleOutput.h"
#include "TConsoleProgressLines.h"
#include "TConsoleView.h"
#include "UpdatePlan.h"

#include "AtomicFile.h"
#include "DeviceLibraryStart.h"
#include "FleetReport.h"
#include "HostedFlashLibraries.h"
#include "JsonVocabulary.h"
#include "PackageSeal.h"
#include "PowerCycle.h"
#include "RunFacts.h"
#include "RunHistory.h"
#include "RunJournal.h"
#include "RunLockHolder.h"
#include "RunPlan.h"
#include "RunReport.h"
#include "RunResume.h"
#include "RunSummary.h"
#include "SafeText.h"
#include "TCanLibrary.h"
#include "TCurrentDirectory.h"
#include "TFlashHost.h"
#include "TGpgmeSignatures.h"
#include "TLogindShutdownInhibitor.h"
#include "TOrbelFlashLibrary.h"
#include "TReportedRun.h"
#include "TRunLock.h"
#include "TStopSignals.h"
#include "TTamoFlashLibrary.h"
#include "TTone.h"
#include "TranslatedText.h"
#include "TrustedKeys.h"
#include "Verification.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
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

// What the program says in its own words; what came from elsewhere in it (a folder's name, a
// library's text) is shown with its control characters escaped.
void PrintError(const QString &message) {
    std::fprintf(stderr, "%s: %s\n", Program, qUtf8Printable(SafeText::Escaped(message)));
}

void PrintStdout(const QByteArray &bytes) {
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintJson(const QJsonObject &document) {
    PrintStdout(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

// Why a command ended without its list, plan or report, in the words of the error document.
namespace ErrorCode {
const QString Usage = QStringLiteral("usage");
const QString PackageFolder = QStringLiteral("package_folder");
const QString SerialNotAttached = QStringLiteral("serial_not_attached");
const QString NoDevice = QStringLiteral("no_device");
const QString ConfirmationNeeded = QStringLiteral("confirmation_needed");
const QString NotConfirmed = QStringLiteral("not_confirmed");
const QString NothingToResume = QStringLiteral("nothing_to_resume");
const QString Locked = QStringLiteral("locked");
const QString LockUnavailable = QStringLiteral("lock_unavailable");
const QString Libraries = QStringLiteral("libraries");
const QString PackageSeal = QStringLiteral("package_seal");
const QString Error = QStringLiteral("error");
} // namespace ErrorCode

QJsonObject ErrorJson(const QString &code, int exitCode, const QString &message,
                      const std::optional<TRunLockHolder> &holder) {
    QJsonValue lockHolder(QJsonValue::Null);
    if (holder)
        lockHolder = QJsonObject{{QStringLiteral("pid"), qint64(holder->Pid)},
                                 {QStringLiteral("program"), holder->Program.isEmpty()
                                                                 ? QJsonValue(QJsonValue::Null)
                                                                 : holder->Program}};
    return QJsonObject{
        {QStringLiteral("format"), FormatJson(JsonFormat::Error, JsonFormat::ErrorVersion)},
        {QStringLiteral("code"), code},
        {QStringLiteral("exit_code"), exitCode},
        {QStringLiteral("message"), message},
        {QStringLiteral("lock_holder"), lockHolder}};
}

// Ends a command that has no list, plan or report to show: the message on standard error and,
// with --json, the error document on standard output. Answers the exit code.
int Fail(bool json, const QString &code, int exitCode, const QString &message,
         const std::optional<TRunLockHolder> &holder = std::nullopt) {
    PrintError(message);
    // What to look at next: the usage for a command line that is wrong, the devices' side when
    // none is there (the usage would not help then).
    if (code == ErrorCode::NoDevice)
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QCoreApplication::translate(
                         "CliProgram",
                         "Check that the devices are connected and that their driver is loaded. "
                         "This build's stand-in libraries attach the devices of the bench file "
                         "that VELMORA_BENCH names.")));
    else if (code == ErrorCode::SerialNotAttached)
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QCoreApplication::translate(
                                        "CliProgram", "'%1 list' shows the attached devices.")
                                        .arg(QLatin1String(Program))));
    else if (code == ErrorCode::NothingToResume)
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QCoreApplication::translate("CliProgram",
                                                                "'%1 history' lists the past runs.")
                                        .arg(QLatin1String(Program))));
    else if (exitCode == CliExit::Usage && code != ErrorCode::NotConfirmed &&
             code != ErrorCode::PackageSeal)
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QCoreApplication::translate("CliProgram", "Try '%1 --help'.")
                                        .arg(QLatin1String(Program))));
    if (json)
        PrintJson(ErrorJson(code, exitCode, message, holder));
    return exitCode;
}

QString PackageFolder() {
    return QDir::toNativeSeparators(QDir::currentPath());
}

// The device libraries the run and the lists go through: the CAN library in the program, the
// flash libraries in the flash-library host.
struct TLibraries {
    explicit TLibraries(TFlashHost &host) : Host(host), Tamo(host), Orbel(host) {}
    TImportedCanLibrary Can;
    TFlashHost &Host;
    THostedTamoFlashLibrary Tamo;
    THostedOrbelFlashLibrary Orbel;

    // On a terminal, a device whose identification takes long is named while the list waits.
    std::vector<TDeviceListEntry> List() {
        if (!::isatty(STDERR_FILENO))
            return ReadDeviceListing(Can, Tamo, Orbel);
        QString identifying;
        Host.SetWaitNotice(std::chrono::seconds(5), [&identifying] {
            const QString line =
                QCoreApplication::translate("CliProgram", "Waiting for %1 to be identified...")
                    .arg(identifying);
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        });
        auto devices = ReadDeviceListing(
            Can, Tamo, Orbel, [&identifying](const QString &device) { identifying = device; });
        Host.SetWaitNotice({}, {});
        return devices;
    }
};

// What an update of each device would be, as the window's run table remarks it: "downgrade",
// "same version", "no firmware listed", "may be programmed from the pcie set", or nothing for a
// plain update.
TTableColumn RemarkColumn(const std::vector<TDeviceListEntry> &devices) {
    TTableColumn column{QCoreApplication::translate("CliProgram", "Remark"), {}};
    for (const TDeviceListEntry &device : devices)
        column.Cells.append(PlanRemarkWords(DeviceRemark(
            device.Reading.FirmwareVersion, device.Offer.Version, device.Reading.Driver)));
    return column;
}

// A sealed package's documents say which seal was checked; an unsealed package's stay as they
// always were.
QJsonObject WithSeal(QJsonObject document, const TSealCheck &seal) {
    if (seal.Sealed())
        document.insert(QStringLiteral("seal"), SealJson(seal.Record()));
    return document;
}

int ListCommand(const TCliArguments &arguments, TLibraries &libraries, const TSealCheck &seal) {
    const std::vector<TDeviceListEntry> devices = libraries.List();
    if (arguments.Json)
        PrintJson(WithSeal(DeviceListJson(PackageFolder(), devices), seal));
    else if (!devices.empty())
        PrintStdout(DeviceTable(devices, RemarkColumn(devices)).toLocal8Bit());
    if (devices.empty())
        std::fprintf(
            stderr, "%s\n",
            qUtf8Printable(QCoreApplication::translate("CliProgram", "No device is attached.")));
    if (!HoldsFirmwareSet(QDir::currentPath()))
        std::fprintf(
            stderr, "%s\n",
            qUtf8Printable(QCoreApplication::translate(
                               "CliProgram", "%1 holds no firmware set: no new firmware is shown.")
                               .arg(SafeText::Escaped(PackageFolder()))));
    return CliExit::Success;
}

// Shows the plan and asks on the terminal. true: go ahead.
bool Confirmed(const std::vector<TDeviceListEntry> &devices, const TUpdatePlan &plan) {
    const std::vector<bool> checked = plan.Checked();
    const auto chosen = std::count(checked.begin(), checked.end(), true);
    std::fprintf(stderr, "%s\n%s",
                 qUtf8Printable(QCoreApplication::translate("CliProgram", "Package: %1")
                                    .arg(SafeText::Escaped(PackageFolder()))),
                 qUtf8Printable(PlanTable(devices, plan)));
    // The answer is y or yes in every language, as the question shows.
    const QString question =
        chosen == 1
            ? QCoreApplication::translate("CliProgram",
                                          "Update 1 device? It is restarted afterwards; do not "
                                          "unplug or switch it off meanwhile. [y/N] ")
            : QCoreApplication::translate("CliProgram",
                                          "Update %1 devices? Every one is restarted afterwards; "
                                          "do not unplug or switch off a device meanwhile. [y/N] ")
                  .arg(chosen);
    std::fprintf(stderr, "%s", qUtf8Printable(question));
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer))
        return false;
    const QString reply = QString::fromLocal8Bit(answer).trimmed().toLower();
    return reply == QLatin1String("y") || reply == QLatin1String("yes");
}

// The run decides its outcome once, from every device's verdict; the exit code says the same as
// its last status line, the JSON and the saved report: 0 only after "Success!".
int RunExitCode(const TRunRecord &record) {
    return record.OutcomeShown && record.Success ? CliExit::Success : CliExit::DeviceFailed;
}

// --dry-run: the plan, and nothing touched.
int ShowPlan(const TCliArguments &arguments, const std::vector<TDeviceListEntry> &devices,
             const TUpdatePlan &plan, const TSealCheck &seal) {
    if (arguments.Json)
        PrintJson(WithSeal(PlanJson(PackageFolder(), devices, plan), seal));
    else
        PrintStdout(PlanTable(devices, plan).toLocal8Bit());
    const std::vector<bool> checked = plan.Checked();
    const auto programmed = std::count(checked.begin(), checked.end(), true);
    const QString told =
        programmed == 1
            ? QCoreApplication::translate("CliProgram",
                                          "Dry run: 1 device would be updated; nothing was "
                                          "changed.")
            : QCoreApplication::translate("CliProgram",
                                          "Dry run: %1 devices would be updated; nothing was "
                                          "changed.")
                  .arg(programmed);
    std::fprintf(stderr, "%s\n", qUtf8Printable(told));
    return CliExit::Success;
}

// Every device of the update is skipped: no run, no library call that programs or restarts, and
// a success. The result is reported as a run's would be, each device with its reason.
int NothingToDo(const TCliArguments &arguments, const std::vector<TDeviceListEntry> &devices,
                const TUpdatePlan &plan, const TSealCheck &seal) {
    TRunRecord record;
    record.Started = record.Ended = QDateTime::currentDateTime();
    record.Package = PackageFolder();
    SetRunFacts(record);
    record.Seal = seal.Record();
    record.OutcomeShown = true;
    record.Success = true;
    record.Devices = SkippedRecords(devices, plan);
    std::vector<TListedDevice> list;
    for (const TDeviceListEntry &device : devices)
        list.push_back({device.Reading.Caption, device.Reading.SerialText(), device.Reading.Card,
                        device.Reading.Channel, device.Reading.FirmwareVersion});
    VerifyRun(record, list, true);
    record.Log = SummaryLines(record);
    record.Log.append(
        QCoreApplication::translate("CliProgram", "Nothing to update: no device was programmed."));
    record.Log.append(QCoreApplication::translate("CliProgram", "Success!"));
    TConsoleOutput output(stderr, isatty(STDERR_FILENO) != 0);
    for (const QString &line : record.Log)
        output.WriteLine(line);
    if (arguments.Json)
        PrintStdout(ReportJson(record));
    return RunExitCode(record);
}

int ProgramPlan(const TCliArguments &arguments, TLibraries &libraries,
                const std::vector<TDeviceListEntry> &before, const TUpdatePlan &plan,
                const std::optional<TResumedRun> &resumes, const TSealCheck &seal);

int UpdateCommand(const TCliArguments &arguments, TLibraries &libraries, const TSealCheck &seal) {
    const bool json = arguments.Json;
    if (!HoldsFirmwareSet(QDir::currentPath()))
        return Fail(json, ErrorCode::PackageFolder, CliExit::Usage,
                    QCoreApplication::translate(
                        "CliProgram", "%1 is not a firmware package folder: it holds no "
                                      "orbelflash.ini or tamoflash.ini where a package keeps them")
                        .arg(PackageFolder()));

    const std::vector<TDeviceListEntry> before = libraries.List();
    const TUpdatePlan plan = PlanUpdate(arguments, before);
    if (!plan.Unmatched.empty()) {
        QStringList serials;
        for (const int32_t serial : plan.Unmatched)
            serials.append(QString::number(serial));
        return Fail(
            json, ErrorCode::SerialNotAttached, CliExit::Usage,
            QCoreApplication::translate("CliProgram", "no attached device has the serial number %1")
                .arg(serials.join(QStringLiteral(", "))));
    }
    if (before.empty())
        return Fail(json, ErrorCode::NoDevice, CliExit::Usage,
                    QCoreApplication::translate("CliProgram", "no device is attached"));
    return ProgramPlan(arguments, libraries, before, plan, std::nullopt, seal);
}

int ProgramPlan(const TCliArguments &arguments, TLibraries &libraries,
                const std::vector<TDeviceListEntry> &before, const TUpdatePlan &plan,
                const std::optional<TResumedRun> &resumes, const TSealCheck &seal) {
    const bool json = arguments.Json;
    // Asked for only once the devices are known to be there: a wrong serial number is the
    // first thing to hear of.
    if (!arguments.DryRun && !arguments.Yes && isatty(STDIN_FILENO) == 0)
        return Fail(json, ErrorCode::ConfirmationNeeded, CliExit::Usage,
                    QCoreApplication::translate(
                        "CliProgram",
                        "not updating without --yes: standard input is not a terminal "
                        "to confirm on"));
    if (arguments.DryRun)
        return ShowPlan(arguments, before, plan, seal);
    if (!plan.ProgramsAny())
        return NothingToDo(arguments, before, plan, seal);

    // Taken before asking, so that what the question shows is what runs; the run keeps it and
    // releases it at its end.
    TFileRunLock lock;
    QString why;
    switch (lock.TryTake(why)) {
    case TRunLock::TResult::Taken:
        break;
    case TRunLock::TResult::HeldElsewhere: {
        const std::optional<TRunLockHolder> holder =
            FindRunLockHolder({TFileRunLock::DefaultFile()});
        const QString by =
            holder ? QCoreApplication::translate("CliProgram", " (process %1%2)")
                         .arg(holder->Pid)
                         .arg(holder->Program.isEmpty() ? QString()
                                                        : QStringLiteral(", ") + holder->Program)
                   : QString();
        return Fail(json, ErrorCode::Locked, CliExit::Locked,
                    QCoreApplication::translate(
                        "CliProgram",
                        "another run is programming devices on this computer, in a "
                        "window or another velmora-firmware-cli%1; nothing was started")
                        .arg(by),
                    holder);
    }
    case TRunLock::TResult::Unavailable:
        return Fail(json, ErrorCode::LockUnavailable, CliExit::DeviceFailed,
                    QCoreApplication::translate("ProgrammingRun", TProgrammingRun::NoRunLockMessage)
                        .arg(why));
    }

    if (!arguments.Yes && !Confirmed(before, plan)) {
        std::fprintf(
            stderr, "%s\n",
            qUtf8Printable(QCoreApplication::translate("CliProgram", "Nothing was updated.")));
        if (json)
            PrintJson(
                ErrorJson(ErrorCode::NotConfirmed, CliExit::Usage,
                          QCoreApplication::translate(
                              "CliProgram", "the update was not confirmed; nothing was updated"),
                          std::nullopt));
        return CliExit::Usage;
    }

    // A signal that would end the program while a device is written stops the run after that
    // device instead; it is handed to the run once the run exists.
    TProgrammingRun *running = nullptr;
    TProcessStopSignals stopSignals([&running](int signal) {
        if (running == nullptr || !running->RequestStop(signal))
            std::_Exit(128 + signal);
    });

    TConsoleOutput output(stderr, isatty(STDERR_FILENO) != 0);
    TConsoleLog log(output);
    TConsoleView view(output, [&libraries] { return libraries.List(); });
    view.SetDevices(before);
    view.Checked = plan.Checked();
    TSilentTone tone;
    // Shutdown and sleep are held off while the run programs devices, where logind is there.
    TLogindShutdownInhibitor inhibitor;
    // The run's record, verification, summary and saved report, as in the window; the skipped
    // devices are listed in it with their reasons.
    TReportedRun wired(view, log, libraries.Tamo, libraries.Orbel, tone, &lock, &stopSignals,
                       &inhibitor, &libraries.Host);
    wired.Reporter.SetSkipped(SkippedRecords(before, plan));
    wired.Reporter.SetResumes(resumes);
    // The report names the seal that was checked, and a set that changed since is not written.
    wired.Reporter.SetSeal(seal.Record());
    const std::filesystem::path packageRoot = TCurrentDirectory::Get();
    wired.Run.GuardPackage(
        [&seal, packageRoot](std::string_view set) { return seal.ChangedSince(packageRoot, set); });
    // Where each device stands, read on its way from the run to the console; shown as a status
    // line or a line per device, never with --json.
    std::optional<TConsoleProgressLines> lines;
    if (!json)
        lines.emplace(wired.Progress, output, view);
    TProgrammingRun &run = wired.Run;
    running = &run;

    try {
        run.Run();
    } catch (const std::exception &error) {
        // Only the run's closing refresh raises; the run has failed and says so.
        output.StartLine();
        PrintError(QCoreApplication::translate("CliProgram",
                                               "the devices could not be listed after the run: %1")
                       .arg(TranslatedError(error)));
    }
    running = nullptr;
    output.StartLine();
    const TRunRecord &record = wired.Reporter.LastRun();
    if (arguments.Json)
        PrintStdout(ReportJson(record));
    // Stopped by a signal: the program ends as the signal asked, once the run is over.
    if (run.StopSignal() != 0)
        return 128 + run.StopSignal();
    return RunExitCode(record);
}

// The run update --resume takes up, from the saved reports; none, with the error's exit code in
// failed, when there is none.
std::optional<TResumableRun> RunToResume(bool json, bool unsaved, int &failed) {
    const QString folder = ReportFolder();
    QString why;
    const std::vector<THistoryRun> history = ReadRunHistory(folder, why);
    const std::optional<TResumableRun> run = NewestResumableRun(history);
    // A report that cannot be read may be a run cut off later than the one taken up.
    for (const THistoryRun &report : history)
        if (!report.Unreadable.isEmpty() &&
            (!run || !report.Started.isValid() || report.Started >= run->Run.Started))
            PrintError(QCoreApplication::translate("CliProgram",
                                                   "The report %1 cannot be read (%2): it is "
                                                   "passed over.")
                           .arg(report.File, report.Unreadable));
    if (!why.isEmpty()) {
        failed = Fail(json, ErrorCode::Error, CliExit::DeviceFailed,
                      QCoreApplication::translate("CliProgram", "the run reports in %1 cannot be "
                                                                "read: %2")
                          .arg(folder, why));
        return std::nullopt;
    }
    // A run cut off whose report could not be saved is known by its journal only, and waits.
    if (!run && unsaved) {
        failed = Fail(json, ErrorCode::NothingToResume, CliExit::Usage,
                      QCoreApplication::translate(
                          "CliProgram", "nothing to resume yet: the report of the run that was "
                                        "cut off could not be saved; it can be resumed once its "
                                        "report is saved"));
        return std::nullopt;
    }
    if (!run) {
        failed = Fail(json, ErrorCode::NothingToResume, CliExit::Usage,
                      QCoreApplication::translate(
                          "CliProgram", "nothing to resume: no run in %1 was cut off that a later "
                                        "run has not resumed")
                          .arg(folder));
        return std::nullopt;
    }
    if (run->Devices.empty()) {
        for (const QString &line : LeftOutLines(*run, {}))
            PrintError(line);
        failed = Fail(
            json, ErrorCode::NothingToResume, CliExit::Usage,
            QCoreApplication::translate(
                "CliProgram", "nothing to resume: the run started %1 left no device unprogrammed")
                .arg(QLocale::system().toString(run->Run.Started, QLocale::ShortFormat)));
        return std::nullopt;
    }
    return run;
}

// update --resume: the interrupted devices of the run that are attached, and nothing else.
int ResumeCommand(const TCliArguments &arguments, TLibraries &libraries, const TResumableRun &run,
                  const TSealCheck &seal) {
    const std::vector<TDeviceListEntry> before = libraries.List();
    std::vector<TListedDevice> list;
    for (const TDeviceListEntry &device : before)
        list.push_back({device.Reading.Caption, device.Reading.SerialText(), device.Reading.Card,
                        device.Reading.Channel, device.Reading.FirmwareVersion});
    const std::vector<std::optional<size_t>> found = FindAttached(run.Devices, list);
    PrintError(
        QCoreApplication::translate("CliProgram", "Resuming the run started %1 in %2:")
            .arg(QLocale::system().toString(run.Run.Started, QLocale::ShortFormat), run.Package));
    for (const QString &line : LeftOutLines(run, found))
        PrintError(line);
    TUpdatePlan plan;
    plan.Devices.resize(before.size());
    for (const std::optional<size_t> &row : found)
        if (row)
            plan.Devices[*row].Action = TPlannedDevice::TAction::Program;
    if (!plan.ProgramsAny())
        return Fail(arguments.Json, ErrorCode::NothingToResume, CliExit::Usage,
                    QCoreApplication::translate("CliProgram",
                                                "nothing to resume: none of the devices of the "
                                                "run started %1 that were left undone is attached")
                        .arg(QLocale::system().toString(run.Run.Started, QLocale::ShortFormat)));
    return ProgramPlan(arguments, libraries, before, plan, run.Run, seal);
}

// The past runs of the saved reports, newest first; with --serial only that device's runs, and
// in them only that device.
std::vector<THistoryRun> ChosenRuns(const TCliArguments &arguments, std::vector<THistoryRun> runs) {
    if (arguments.HistorySerial)
        runs = RunsOfDevice(std::move(runs), QString::number(*arguments.HistorySerial));
    if (arguments.Limit && runs.size() > size_t(*arguments.Limit))
        runs.resize(size_t(*arguments.Limit));
    return runs;
}

QJsonObject HistoryJson(const QString &folder, const std::vector<THistoryRun> &runs) {
    QJsonArray entries;
    for (const THistoryRun &run : runs) {
        QJsonObject entry{{QStringLiteral("file"), run.File},
                          {QStringLiteral("readable"), run.Unreadable.isEmpty()}};
        if (!run.Unreadable.isEmpty()) {
            entry.insert(QStringLiteral("unreadable_reason"), run.Unreadable);
        } else {
            QJsonArray devices;
            for (const QJsonObject &device : run.Devices)
                devices.append(device);
            entry.insert(
                QStringLiteral("started"),
                run.Started.toOffsetFromUtc(run.Started.offsetFromUtc()).toString(Qt::ISODate));
            entry.insert(QStringLiteral("ended"), run.Ended);
            entry.insert(QStringLiteral("package"), run.Package);
            entry.insert(QStringLiteral("outcome"), run.Outcome);
            entry.insert(QStringLiteral("devices"), devices);
        }
        entries.append(entry);
    }
    return QJsonObject{{QStringLiteral("format"),
                        FormatJson(JsonFormat::RunHistory, JsonFormat::RunHistoryVersion)},
                       {QStringLiteral("folder"), folder},
                       {QStringLiteral("runs"), entries}};
}

QString OutcomeWords(const QString &outcome) {
    if (outcome == QLatin1String("success"))
        return QCoreApplication::translate("CliProgram", "success");
    if (outcome == QLatin1String("failure"))
        return QCoreApplication::translate("CliProgram", "failure");
    if (outcome == QLatin1String("interrupted"))
        return QCoreApplication::translate("CliProgram", "interrupted");
    return outcome;
}

QString HistoryText(const std::vector<THistoryRun> &runs) {
    // What came from the reports is shown with its control characters escaped.
    using SafeText::Escaped;
    QStringList lines;
    for (const THistoryRun &run : runs) {
        if (!run.Unreadable.isEmpty()) {
            lines << Escaped(QCoreApplication::translate("CliProgram", "%1: cannot be read: %2")
                                 .arg(run.File, run.Unreadable));
            continue;
        }
        lines << Escaped(QCoreApplication::translate("CliProgram", "%1  %2  package %3")
                             .arg(run.Started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                  OutcomeWords(run.Outcome), run.Package));
        if (run.Devices.empty())
            lines << QCoreApplication::translate("CliProgram", "  no device");
        for (const QJsonObject &device : run.Devices) {
            const QJsonValue after = device.value(QStringLiteral("after"));
            // The result in the words of the language the run ran in, as its report keeps them.
            lines << QStringLiteral("  ") +
                         Escaped(
                             QCoreApplication::translate("CliProgram", "%1, serial %2: %3 → %4, %5")
                                 .arg(
                                     device.value(QStringLiteral("name")).toString(),
                                     device.value(QStringLiteral("serial")).toString(),
                                     device.value(QStringLiteral("firmware"))
                                         .toObject()
                                         .value(QStringLiteral("text"))
                                         .toString(),
                                     after.isObject()
                                         ? after.toObject().value(QStringLiteral("text")).toString()
                                         : QStringLiteral("?"),
                                     HistoryResultWords(device)));
        }
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

int HistoryCommand(const TCliArguments &arguments) {
    const QString folder = ReportFolder();
    QString why;
    const std::vector<THistoryRun> runs = ChosenRuns(arguments, ReadRunHistory(folder, why));
    if (!why.isEmpty())
        return Fail(arguments.Json, ErrorCode::Error, CliExit::DeviceFailed,
                    QCoreApplication::translate("CliProgram", "the run reports in %1 cannot be "
                                                              "read: %2")
                        .arg(folder, why));
    if (arguments.Json)
        PrintJson(HistoryJson(folder, runs));
    else
        PrintStdout(HistoryText(runs).toLocal8Bit());
    if (runs.empty())
        std::fprintf(
            stderr, "%s\n",
            qUtf8Printable(SafeText::Escaped(
                arguments.HistorySerial
                    ? QCoreApplication::translate("CliProgram",
                                                  "No saved run in %1 has the serial number %2.")
                          .arg(folder)
                          .arg(*arguments.HistorySerial)
                    : QCoreApplication::translate("CliProgram", "No run has been saved in %1.")
                          .arg(folder))));
    return CliExit::Success;
}

// Many saved reports as one table, on standard output or in a file.
int ReportMergeCommand(const TCliArguments &arguments) {
    std::vector<TFleetRow> rows =
        ReadFleetRows(arguments.Reports, TFleetOptions{arguments.HostFromFolder});
    if (arguments.Latest)
        rows = LatestFleetRows(rows);
    const QByteArray table = arguments.Format == QLatin1String("html")    ? FleetHtml(rows)
                             : arguments.Format == QLatin1String("junit") ? FleetJunit(rows)
                             : arguments.Format == QLatin1String("json")  ? FleetJson(rows)
                                                                          : FleetCsv(rows);
    if (arguments.Output.isEmpty()) {
        PrintStdout(table);
    } else if (const QString error = WriteFileAtomically(arguments.Output, table);
               !error.isEmpty()) {
        return Fail(false, ErrorCode::Error, CliExit::DeviceFailed,
                    QCoreApplication::translate("CliProgram", "the table cannot be written: %1")
                        .arg(error));
    }
    const auto failed = std::count_if(rows.begin(), rows.end(), [](const TFleetRow &row) {
        return row.Status == TFleetStatus::Fail;
    });
    std::fprintf(
        stderr, "%s\n",
        qUtf8Printable(SafeText::Escaped(
            rows.empty() ? QCoreApplication::translate("CliProgram", "No report was found.")
                         : QCoreApplication::translate("CliProgram", "%1 rows, %2 of them failed.")
                               .arg(rows.size())
                               .arg(failed))));
    return failed > 0 ? CliExit::DeviceFailed : CliExit::Success;
}

// What a run that was cut off (killed, a crash, the power) left behind, told first. Whether the
// report of such a run could not be saved (its journal is kept).
bool TellInterruptedRuns(bool resuming = false) {
    const std::vector<TInterruptedRun> interrupted =
        RecoverInterruptedRuns(JournalFolder(), ReportFolder());
    if (!interrupted.empty())
        for (const QString &line : InterruptedRunsMessage(interrupted).split(QLatin1Char('\n')))
            if (!line.isEmpty())
                PrintError(line);
    if (!resuming && ResumableRun(interrupted))
        PrintError(QCoreApplication::translate(
                       "CliProgram", "'%1 update --resume' programs the devices left undone.")
                       .arg(QLatin1String(Program)));
    return std::any_of(interrupted.begin(), interrupted.end(), [](const TInterruptedRun &run) {
        return run.Unreadable.isEmpty() && run.Report.Json.isEmpty();
    });
}

// Where an earlier run left PCIe cards waiting for a power cycle: after a new boot their
// verdicts, which complete its report; in the same boot, once, that the shutdown is still needed.
void TellPowerCycles(TCanLibrary &can) {
    const TSystemBootId boot;
    const std::vector<TPowerCycleCheck> checks = CheckPowerCycles(
        JournalFolder(), ReportFolder(), boot, [&can] { return ReadAttachedDevices(can); },
        QDateTime::currentDateTime());
    for (const QString &line : PowerCycleMessage(checks).split(QLatin1Char('\n')))
        if (!line.isEmpty())
            PrintError(line);
}

// Progress of a long check on a terminal: one line, rewritten as the check goes on.
TSealProgress TerminalProgress(const QString &what) {
    if (!::isatty(STDERR_FILENO))
        return {};
    return [what, shown = -1](uint64_t done, uint64_t total) mutable {
        const int percent = total == 0 ? 100 : int(done * 100 / total);
        if (percent != shown) {
            shown = percent;
            std::fprintf(stderr, "\r%s", qUtf8Printable(what.arg(percent)));
            if (percent == 100)
                std::fprintf(stderr, "\n");
            std::fflush(stderr);
        }
        return true;
    };
}

TSealCheck CheckPackage(const std::filesystem::path &folder, const QString &keyring) {
    if (!HoldsSeal(folder))
        return {};
    TGpgmeVerifier verifier(TrustedKeys::KeyringFiles(keyring));
    return CheckSeal(folder, &verifier,
                     TerminalProgress(QCoreApplication::translate(
                         "CliProgram", "Checking the package's seal: %1%")));
}

QJsonObject PackageCheckJson(const QString &folder, const TSealCheck &check) {
    const char *state = check.State == TSealCheck::TState::Intact    ? "intact"
                        : check.State == TSealCheck::TState::Damaged ? "damaged"
                                                                     : "unsealed";
    return QJsonObject{{QStringLiteral("format"),
                        FormatJson(JsonFormat::PackageCheck, JsonFormat::PackageCheckVersion)},
                       {QStringLiteral("folder"), folder},
                       {QStringLiteral("state"), QLatin1String(state)},
                       {QStringLiteral("seal"), SealJson(check.Record())},
                       {QStringLiteral("faults"), QJsonArray::fromStringList(check.Faults)}};
}

int SealCommand(const TCliArguments &arguments, const std::filesystem::path &folder) {
    std::unique_ptr<TGpgmeSigner> signer;
    if (!arguments.SignKey.isEmpty())
        signer = std::make_unique<TGpgmeSigner>();
    const TSealMade made =
        SealPackage(folder, signer.get(), arguments.SignKey,
                    TerminalProgress(QCoreApplication::translate("CliProgram", "Sealing: %1%")));
    if (!made.Errors.isEmpty()) {
        for (qsizetype i = 0; i + 1 < made.Errors.size(); ++i)
            PrintError(made.Errors[i]);
        return Fail(arguments.Json, ErrorCode::PackageSeal, CliExit::DeviceFailed,
                    QCoreApplication::translate("CliProgram", "%1 is not sealed: %2")
                        .arg(arguments.PackageDir, made.Errors.join(QStringLiteral("; "))));
    }
    if (made.OldSignatureRemoved)
        PrintError(QCoreApplication::translate(
            "CliProgram", "the old SHA256SUMS.sig was removed: it does not sign the new list"));
    const QString told =
        made.Signed
            ? QCoreApplication::translate("CliProgram",
                                          "Sealed %1: %2 files in SHA256SUMS, signed by %3 in "
                                          "SHA256SUMS.sig.")
                  .arg(arguments.PackageDir)
                  .arg(made.Files)
                  .arg(made.Fingerprint)
            : QCoreApplication::translate("CliProgram",
                                          "Sealed %1: %2 files in SHA256SUMS, not signed.")
                  .arg(arguments.PackageDir)
                  .arg(made.Files);
    std::fprintf(stderr, "%s\n", qUtf8Printable(SafeText::Escaped(told)));
    if (arguments.Json) {
        TGpgmeVerifier verifier(TrustedKeys::KeyringFiles(arguments.Keyring));
        PrintJson(PackageCheckJson(arguments.PackageDir, CheckSeal(folder, &verifier)));
    }
    return CliExit::Success;
}

// package verify: 0 sealed and intact, 1 damaged (or, with --require-sealed, not signed), 2 no
// seal.
int VerifyCommand(const TCliArguments &arguments, const std::filesystem::path &folder) {
    const TSealCheck check = CheckPackage(folder, arguments.Keyring);
    if (arguments.Json)
        PrintJson(PackageCheckJson(arguments.PackageDir, check));
    switch (check.State) {
    case TSealCheck::TState::Unsealed:
    case TSealCheck::TState::Cancelled:
        PrintError(
            QCoreApplication::translate("CliProgram", "%1 is not sealed: it carries no SHA256SUMS")
                .arg(arguments.PackageDir));
        return CliExit::Usage;
    case TSealCheck::TState::Damaged:
        PrintError(check.Summary());
        return CliExit::DeviceFailed;
    case TSealCheck::TState::Intact:
        break;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(SafeText::Escaped(check.Summary())));
    if (const QString refused = check.Refusal(arguments.RequireSealed); !refused.isEmpty()) {
        PrintError(refused);
        return CliExit::DeviceFailed;
    }
    return CliExit::Success;
}

int PackageCommand(const TCliArguments &arguments) {
    const std::filesystem::path folder(QFile::encodeName(arguments.PackageDir).toStdString());
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return Fail(arguments.Json, ErrorCode::PackageFolder, CliExit::Usage,
                    QCoreApplication::translate("CliProgram", "%1 is not a folder")
                        .arg(arguments.PackageDir));
    if (arguments.PackageAction == TCliArguments::TPackageAction::Seal)
        return SealCommand(arguments, folder);
    return VerifyCommand(arguments, folder);
}

} // namespace

int RunCli(const QStringList &arguments) {
    const TCliParseResult parsed = ParseCliArguments(arguments);
    if (!parsed.Arguments)
        return Fail(AsksForJson(arguments), ErrorCode::Usage, CliExit::Usage, parsed.Error);
    const TCliArguments &options = *parsed.Arguments;
    switch (options.Command) {
    case TCliArguments::TCommand::Help:
        PrintStdout(CliUsage().toLocal8Bit());
        return CliExit::Success;
    case TCliArguments::TCommand::Version:
        PrintStdout(QByteArray(Program) + ' ' + VELMORA_VERSION + '\n');
        return CliExit::Success;
    case TCliArguments::TCommand::ReportMerge:
        // Reads files only: no library, no lock, no journal.
        return ReportMergeCommand(options);
    case TCliArguments::TCommand::History:
        // No library is needed; a run that was cut off is saved first, so that it is listed.
        TellInterruptedRuns();
        return HistoryCommand(options);
    case TCliArguments::TCommand::Package:
        return PackageCommand(options);
    case TCliArguments::TCommand::List:
    case TCliArguments::TCommand::Update:
        break;
    }

    // update --resume takes up the run from its own package folder, unless told another; the run
    // is known before the libraries start in that folder.
    std::optional<TResumableRun> resumed;
    QString package = options.Package;
    if (options.Resume) {
        const bool unsaved = TellInterruptedRuns(true);
        int failed = 0;
        resumed = RunToResume(options.Json, unsaved, failed);
        if (!resumed)
            return failed;
        if (package.isEmpty())
            package = resumed->Package;
    }
    if (!package.isEmpty()) {
        try {
            TCurrentDirectory::Set(package.toStdString());
        } catch (const std::filesystem::filesystem_error &error) {
            return Fail(options.Json, ErrorCode::PackageFolder, CliExit::Usage,
                        QCoreApplication::translate(
                            "CliProgram", "cannot use %1 as the firmware package folder: %2")
                            .arg(package, QString::fromStdString(error.code().message())));
        }
    }

    // A sealed package is checked before anything of it is offered; a damaged one, or an unsealed
    // one where a seal is required, ends the command here.
    const TSealCheck seal = CheckPackage(TCurrentDirectory::Get(), options.Keyring);
    if (const QString refused = seal.Refusal(options.RequireSealed); !refused.isEmpty())
        return Fail(options.Json, ErrorCode::PackageSeal, CliExit::Usage, refused);
    if (seal.Sealed())
        std::fprintf(stderr, "%s\n", qUtf8Printable(SafeText::Escaped(seal.Summary())));

    // The flash libraries run in a host process of ours, which lives as long as the command.
    TFlashHost host;
    const std::optional<std::chrono::seconds> timeout =
        options.DeviceTimeout ? std::optional(std::chrono::seconds(*options.DeviceTimeout))
                              : std::nullopt;
    const std::optional<std::chrono::seconds> callTimeout =
        options.CallTimeout ? std::optional(std::chrono::seconds(*options.CallTimeout))
                            : std::nullopt;
    if (const TUserText fault = StartDeviceLibraries(host, timeout, callTimeout); !fault.Empty())
        return Fail(options.Json, ErrorCode::Libraries, CliExit::DeviceFailed,
                    QCoreApplication::translate(
                        "CliProgram",
                        "%1 Install the program again, or the device libraries it came "
                        "with.")
                        .arg(TranslatedText(fault)));
    // A dry run writes nothing, so it leaves the journal to the next start that may save its
    // report.
    if (!options.DryRun && !options.Resume)
        TellInterruptedRuns();
    TLibraries libraries(host);
    if (!options.DryRun)
        TellPowerCycles(libraries.Can);
    try {
        if (options.Command == TCliArguments::TCommand::List)
            return ListCommand(options, libraries, seal);
        if (resumed)
            return ResumeCommand(options, libraries, *resumed, seal);
        return UpdateCommand(options, libraries, seal);
    } catch (const std::exception &error) {
        return Fail(options.Json, ErrorCode::Error, CliExit::DeviceFailed, TranslatedError(error));
    }
}
