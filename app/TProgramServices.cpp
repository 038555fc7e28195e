/*
 * Ties the program's real services together. Free functions start the device libraries, recover
 * interrupted runs and report pending power cycles. TProgramServices owns the services, hands the
 * window pointers to them through ForWindow, and forwards to those functions with its own folders
 * and the system's boot id. Its exception handler is the application's only while the object
 * lives, from the constructor to the destructor.
 */
#include "TProgramServices.h"

#include <QCoreApplication>

#include "TApplication.h"

#include "DeviceLibraryStart.h"
#include "PowerCycle.h"
#include "RunJournal.h"
#include "TranslatedText.h"

#include <cstdio>

bool BindDeviceLibraries(TMessageBox &messages, TFlashHost &host) {
    // A notice goes to stderr at once and is queued to the application object's thread, so a
    // notice from any thread only queues the box and returns; text is captured by value, messages
    // by reference.
    const auto notice = [&messages](const TUserText &said) {
        const QString text = TranslatedText(said);
        std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&messages, text] { messages.ShowError(text); },
            Qt::QueuedConnection);
    };
    const TUserText fault = StartDeviceLibraries(host, std::nullopt, std::nullopt, notice);
    // An empty fault means the start succeeded; anything else ends in one error box and false.
    if (fault.Empty())
        return true;
    const QString text =
        QCoreApplication::translate(
            "Program", "Velmora Firmware update cannot start. %1 Install the program again, or the "
                       "device libraries it came with.")
            .arg(TranslatedText(fault));
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    messages.ShowError(text);
    return false;
}

void TellOfInterruptedRuns(TMainForm &form, const QString &journalFolder,
                           const QString &reportFolder) {
    form.TellOfInterruptedRuns(RecoverInterruptedRuns(journalFolder, reportFolder));
}

void TellOfPowerCycles(TMessageBox &messages, TCanLibrary &can, const QString &stateFolder,
                       const QString &reportFolder, const TBootId &boot) {
    const std::vector<TPowerCycleCheck> checks = CheckPowerCycles(
        stateFolder, reportFolder, boot, [&can] { return ReadAttachedDevices(can); },
        QDateTime::currentDateTime());
    // With no pending power cycle, no box is shown at all.
    if (checks.empty())
        return;
    // The same message shows as information when every card was updated, otherwise as an error.
    if (PowerCyclesAllUpdated(checks))
        messages.ShowInformation(PowerCycleMessage(checks));
    else
        messages.ShowError(PowerCycleMessage(checks));
}

TProgramServices::TProgramServices(TApplication &application, TFlashHost &flashHost,
                                   std::filesystem::path runLockFile)
    : Application(application), FlashHost(flashHost), RunLock(std::move(runLockFile)) {
    Application.SetExceptionHandler(&Exceptions);
}

TProgramServices::~TProgramServices() {
    Application.SetExceptionHandler(nullptr);
}

TMainFormServices TProgramServices::ForWindow() {
    TMainFormServices services{Can, TamoFlash, OrbelFlash, Tone, Messages, Documents};
    services.RunLock = &RunLock;
    services.StopSignals = &StopSignals;
    services.ShutdownInhibitor = &ShutdownInhibitor;
    services.Notifier = &Notifier;
    services.Taskbar = &Taskbar;
    services.FlashHost = &FlashHost;
    services.Folders = &Folders;
    services.Signatures = &Signatures;
    // Only the exact value "1" requires a sealed package; an unset, empty or any other value
    // leaves it off.
    services.RequireSealed = qEnvironmentVariable("VELMORA_REQUIRE_SEALED") == QLatin1String("1");
    return services;
}

void TProgramServices::WatchDeviceChanges(TMainForm &form) {
    // The monitor is made once and kept; a later call only hands it to the form again. Where the
    // udev events cannot be opened, nothing is watched and the form is not told.
    if (!DeviceChanges) {
        auto source = OpenUdevDeviceEvents();
        if (!source)
            return;
        DeviceChanges = std::make_unique<TDeviceChangeMonitor>(std::move(source));
    }
    form.WatchDeviceChanges(*DeviceChanges);
}

void TProgramServices::TellOfInterruptedRuns(TMainForm &form) {
    ::TellOfInterruptedRuns(form, JournalFolder(), ReportFolder());
}

void TProgramServices::TellOfPowerCycles() {
    ::TellOfPowerCycles(Messages, Can, JournalFolder(), ReportFolder(), TSystemBootId());
}
