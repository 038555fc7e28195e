#include "TProgrammingRun.h"

#include <QCoreApplication>

#include "DeviceRow.h"
#include "LineJoining.h"

#include "PackageLayout.h"
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TCurrentDirectory.h"
#include "TFlashHost.h"
#include "TFlashHostFault.h"
#include "TOrbelThread.h"
#include "TRunLock.h"
#include "TShutdownInhibitor.h"
#include "TStopSignals.h"
#include "TTamoThread.h"
#include "TranslatedText.h"
#include "UserText.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include <QScopeGuard>

namespace {

constexpr int FailureHz = 262;
constexpr int ShortMs = 100;
constexpr int LongMs = 400;

// Sub-item 0 holds the card number as a decimal integer.
int32_t ParseCardNumber(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw TUserError(TUserText(
            "ProgrammingRun",
            VELMORA_TRANSLATE_NOOP("ProgrammingRun", "its card number \"%1\" is not a number"),
            {text.toStdString()}));
    return value;
}

// The folder names the message, as the user finds it in the package.
void EnterSubdirectory(std::string_view name) {
    try {
        TCurrentDirectory::Set(std::filesystem::path(name));
    } catch (const std::filesystem::filesystem_error &error) {
        throw TUserError(
            TUserText("ProgrammingRun",
                      VELMORA_TRANSLATE_NOOP("ProgrammingRun",
                                             "the firmware folder \"%1\" cannot be entered (%2)"),
                      {std::string(name), error.code().message()}));
    }
}

void ReturnHome(const std::filesystem::path &home) {
    try {
        TCurrentDirectory::Set(home);
    } catch (const std::filesystem::filesystem_error &error) {
        throw TUserError(
            TUserText("ProgrammingRun",
                      VELMORA_TRANSLATE_NOOP("ProgrammingRun",
                                             "the package folder cannot be entered again (%1)"),
                      {error.code().message()}));
    }
}

bool IsOrbelDriver(const std::string &driver) {
    return driver == "qcany" || driver == "qcanyr" || driver == "qcanf";
}

// The signal as a person knows it: "SIGTERM".
QString SignalText(int signal) {
    return QString::fromStdString(SignalName(signal));
}

QString Describe(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return TranslatedError(e);
    } catch (...) {
        return QCoreApplication::translate("ProgrammingRun", "an unknown error");
    }
}

} // namespace

TProgrammingRun::TProgrammingRun(TProgrammingView &view, TProgressLog &log, TTamoFlashLibrary &tamo,
                                 TOrbelFlashLibrary &orbel, TTone &tone, TRunLock *runLock,
                                 TRunObserver *observer, TStopSignals *stopSignals,
                                 TShutdownInhibitor *inhibitor)
    : View(view), Log(log), Tamo(tamo), Orbel(orbel), Tone(tone), RunLock(runLock),
      Observer(observer != nullptr ? *observer : NoObserver), StopSignals(stopSignals),
      Inhibitor(inhibitor) {}

bool TProgrammingRun::RequestStop(int signal) {
    if (!Running)
        return false;
    // The log takes the request's own line; a failing log changes nothing of the stop.
    try {
        if (Stop == 0) {
            Stop = signal;
            CloseRequested = true;
            // Worded for where the run is: after the programming pass no device is left out.
            const char *line =
                Stage == TStage::Programming
                    ? QT_TRANSLATE_NOOP("ProgrammingRun",
                                        "The run was asked to stop (%1): the device being written "
                                        "is finished, no other device is programmed, every device "
                                        "is restarted, and then the program ends.")
                : Stage == TStage::Restarting
                    ? QT_TRANSLATE_NOOP("ProgrammingRun",
                                        "The run was asked to stop (%1) while the devices are "
                                        "restarted: every device is restarted, the run is "
                                        "reported, and then the program ends.")
                    : QT_TRANSLATE_NOOP("ProgrammingRun",
                                        "The run was asked to stop (%1) after the devices were "
                                        "restarted: the run is reported, and then the program "
                                        "ends.");
            WriteNotice(
                QCoreApplication::translate("ProgrammingRun", line).arg(SignalText(signal)));
        } else if (Stage == TStage::Ending) {
            WriteNotice(QCoreApplication::translate(
                            "ProgrammingRun",
                            "The run is being reported (%1 again); the program ends once it is.")
                            .arg(SignalText(signal)));
        } else if (!Writing.isEmpty()) {
            QString line =
                QCoreApplication::translate(
                    "ProgrammingRun", "%1 is still being written (%2 again). Cutting it short "
                                      "could leave it unable to start, so the run stops once "
                                      "it is done.")
                    .arg(Writing, SignalText(signal));
            const auto silence =
                FlashHost != nullptr ? FlashHost->Silence() : std::optional<TFlashHost::TSilence>();
            if (silence)
                line += QCoreApplication::translate(
                            "ProgrammingRun",
                            " It has sent nothing for %1 s; if it stays silent, it is "
                            "given up as hung in %2 s. kill -9 ends the program at "
                            "once, but leaves the device's state unknown.")
                            .arg(std::chrono::duration_cast<std::chrono::seconds>(silence->Silent)
                                     .count())
                            .arg(std::chrono::ceil<std::chrono::seconds>(silence->Left).count());
            WriteNotice(line);
        } else {
            WriteNotice(QCoreApplication::translate(
                            "ProgrammingRun",
                            "The devices are being restarted (%1 again); the program "
                            "ends once they are.")
                            .arg(SignalText(signal)));
        }
    } catch (...) {
    }
    return true;
}

bool TProgrammingRun::QueryClose() {
    if (!Running)
        return true;
    CloseRequested = true;
    return false;
}

bool TProgrammingRun::TakeRunLock() {
    if (RunLock == nullptr)
        return true;
    QString why;
    switch (RunLock->TryTake(why)) {
    case TRunLock::TResult::Taken:
        return true;
    case TRunLock::TResult::HeldElsewhere:
        View.ShowError(
            QCoreApplication::translate("ProgrammingRun", AnotherRunMessage) +
            (why.isEmpty()
                 ? QString()
                 : u' ' +
                       QCoreApplication::translate("ProgrammingRun", LockHolderMessage).arg(why)));
        return false;
    case TRunLock::TResult::Unavailable:
        View.ShowError(QCoreApplication::translate("ProgrammingRun", NoRunLockMessage).arg(why));
        return false;
    }
    return false;
}

void TProgrammingRun::Run() {
    if (Running)
        return;
    // Nothing to program is no run: it touches no device and can report nothing as done.
    if (!AnyRowChecked()) {
        View.SetStatusText(
            QCoreApplication::translate("ProgrammingRun", "No devices are selected."));
        return;
    }
    if (!TakeRunLock())
        return;
    // Released once the run, its final refresh included, is over.
    struct TRunLockScope {
        TRunLock *Lock;
        ~TRunLockScope() {
            if (Lock != nullptr)
                Lock->Release();
        }
    } lockScope{RunLock};
    CloseRequested = false;
    Stop = 0;
    // On every exit, also when the final refresh raises: the run is over, and a close the user
    // (or a signal) asked for during it is carried out.
    struct TRunScope {
        TProgrammingRun &Run;
        ~TRunScope() {
            Run.HoldSignals(false);
            Run.Running = false;
            if (Run.CloseRequested) {
                Run.CloseRequested = false;
                Run.View.CloseWindow();
            }
        }
    } scope{*this};
    Running = true;
    Stage = TStage::Programming;
    RunSteps();
}

bool TProgrammingRun::AnyRowChecked() const {
    for (int row = 0; row < View.RowCount(); ++row)
        if (View.RowChecked(row))
            return true;
    return false;
}

int TProgrammingRun::CheckedRowCount() const {
    int count = 0;
    for (int row = 0; row < View.RowCount(); ++row)
        count += View.RowChecked(row) ? 1 : 0;
    return count;
}

void TProgrammingRun::RunSteps() {
    bool hourglass = false;
    TRunState state;
    Observer.RunStarted();
    try {
        View.SetDoNotUpdateList(true);
        View.SetCloseBtnEnabled(false);
        View.SetHourglass(true);
        hourglass = true;
        View.SetStatusText(QCoreApplication::translate("ProgrammingRun", "Programming..."));

        // From the first library call until the report is saved and the outcome shown, a signal
        // stops the run between devices, never in the middle of one, and never loses the record.
        HoldSignals(true);
        Orbel.register_printf_callback_orbel(PrintfCallback);
        Tamo.register_printf_callback(PrintfCallback);
        LineOpen = false;
        // Shows the libraries' output in the log until the passes end.
        const TCurrentProgressLogGuard runLog(Log);
        // Held until the restart pass has ended, or the run has left it otherwise.
        QString notHeld;
        TShutdownHold shutdownHeld(Inhibitor, CheckedRowCount(), notHeld);
        if (!notHeld.isEmpty())
            WriteLine(QCoreApplication::translate("ProgrammingRun", NoShutdownInhibitorMessage)
                          .arg(notHeld));

        // Each device's step deals with its own errors; what escapes a pass (a tone that
        // cannot sound while a failure is reported, for instance) still leaves the devices
        // restarted and the run reported as failed.
        try {
            ProgramPass(state);
        } catch (...) {
            RunError(state, std::current_exception());
        }
        // A run stopped while it programmed has not done what it was started for; a stop that
        // comes later leaves out no device.
        if (Stop != 0)
            state.ok = false;
        Stage = TStage::Restarting;
        try {
            RestartPass(state);
        } catch (...) {
            RunError(state, std::current_exception());
        }
        Stage = TStage::Ending;
        shutdownHeld.Release();
        // Success means a device was programmed; a run that programmed none has not succeeded.
        if (state.ok && state.programmed == 0) {
            state.ok = false;
            WriteLine(QCoreApplication::translate("ProgrammingRun", "No device was programmed."));
        }
    } catch (...) {
        Stage = TStage::Ending;
        // Before the passes: the run has failed.
        try {
            RunError(state, std::current_exception());
        } catch (...) {
            // The log itself fails; the outcome and the window are put right below all the same.
            state.ok = false;
        }
    }
    const std::exception_ptr refreshError = ClosingRefresh(state);
    try {
        ReportOutcome(state);
    } catch (...) {
        // While the outcome is reported: the run has failed unless its outcome is already shown.
        try {
            RunError(state, std::current_exception());
            if (!state.reported)
                ReportOutcome(state);
        } catch (...) {
            // The log or the tone itself fails; the window is put right below all the same.
        }
    }
    if (hourglass)
        View.SetHourglass(false);
    View.SetDoNotUpdateList(false);
    View.SetCloseBtnEnabled(true);
    if (refreshError)
        std::rethrow_exception(refreshError);
}

std::exception_ptr TProgrammingRun::ClosingRefresh(TRunState &state) {
    std::exception_ptr error;
    // The list is rebuilt for this refresh alone; it stays frozen while the outcome is shown
    // and the power-cycle notice waits for the user.
    View.SetDoNotUpdateList(false);
    try {
        View.RefreshDeviceList();
    } catch (...) {
        error = std::current_exception();
    }
    View.SetDoNotUpdateList(true);
    // A list that cannot be read verifies nothing.
    const bool verified = Observer.ListRefreshed(error == nullptr);
    state.verified = verified && error == nullptr;
    return error;
}

void TProgrammingRun::ProgramPass(TRunState &state) {
    const int count = View.RowCount();
    for (int row = 0; row < count; ++row) {
        if (!View.RowChecked(row))
            continue;
        const QString device = DeviceName(row);
        Observer.DeviceStarted(row);
        if (Stop != 0) {
            // Asked to stop: the devices after the one that was being written are left alone.
            Observer.Stopped();
            WriteLine(QCoreApplication::translate("ProgrammingRun",
                                                  "%1 is not programmed: the run was stopped.")
                          .arg(device));
            state.ok = false;
            continue;
        }
        try {
            ProgramDevice(state, row, device);
        } catch (...) {
            const QString error = Describe(std::current_exception());
            Observer.DeviceError(error);
            WriteLine(QCoreApplication::translate("ProgrammingRun", "Programming %1 stopped: %2.")
                          .arg(device, error));
            Failed(state);
        }
    }
}

void TProgrammingRun::ProgramDevice(TRunState &state, int row, const QString &device) {
    const int32_t card = ParseCardNumber(View.RowCardText(row));
    View.SetStatusText(
        QCoreApplication::translate("ProgrammingRun", "Programming device %1...").arg(card));
    const std::string driver = View.RowDriver(row).toLocal8Bit().toStdString();
    // Each device is identified afresh: a call that fails without writing leaves zeros, never
    // the previous device's values.
    state.a = state.b = state.c = 0;
    if (IsOrbelDriver(driver))
        ProgramOrbelDevice(state, device, driver, card);
    else if (driver == "qcanl")
        ProgramTamoDevice(state, device, card);
    else
        NoLibraryServes(state, device, driver);
}

void TProgrammingRun::ProgramOrbelDevice(TRunState &state, const QString &device,
                                         const std::string &driver, int32_t card) {
    using namespace PackageLayout;
    Orbel.GetEanOrbel(driver.c_str(), card, &state.a, &state.b);
    const TCurrentDirectoryGuard home; // back home on every exit
    const std::string ini(OrbelIni);
    bool selected = true;
    bool pcie = false;
    std::string_view set = CurrentDir;
    if (Orbel.matchIniOrbel(RootOrbelMatch, state.a, state.b) == 0) {
        Orbel.SetFilenameOrbel(ini.c_str());
        Observer.SetSelected(CurrentDir);
    } else if (Orbel.matchIniOrbel(MorbelMatch, state.a, state.b) == 0 && driver != "qcanf") {
        EnterSubdirectory(Morbel);
        Orbel.SetFilenameOrbel(ini.c_str());
        Observer.SetSelected(Morbel);
        set = Morbel;
    } else if (Orbel.matchIniOrbel(PcieMatch, state.a, state.b) == 0) {
        EnterSubdirectory(Pcie);
        Orbel.SetFilenameOrbel(ini.c_str());
        pcie = true;
        Observer.SetSelected(Pcie);
        set = Pcie;
    } else {
        selected = false;
        NoFirmwareFits(state, device);
    }
    if (selected) {
        TOrbelThread thread(Orbel, driver, card);
        // A PCIe card that took new firmware runs it only after a power cycle, whatever
        // happens to the other devices.
        if (ProgramIfNoneFailed(state, device, thread, set) && pcie)
            state.needsPowerCycle = true;
    }
    ReturnHome(home.Home());
}

void TProgrammingRun::ProgramTamoDevice(TRunState &state, const QString &device, int32_t card) {
    using namespace PackageLayout;
    Tamo.GetEan(card, &state.a, &state.b, &state.c);
    const TCurrentDirectoryGuard home; // back home on every exit
    const std::string ini(TamoIni);
    bool selected = true;
    std::string_view set = CurrentDir;
    if (Tamo.matchIni(RootTamoMatch, state.a, state.b, state.c) == 0) {
        Tamo.SetFilename(ini.c_str());
        Observer.SetSelected(CurrentDir);
    } else if (Tamo.matchIni(DuneMatch, state.a, state.b, state.c) == 0) {
        EnterSubdirectory(Dune);
        Tamo.SetFilename(ini.c_str());
        Observer.SetSelected(Dune);
        set = Dune;
    } else if (Tamo.matchIni(DuneV2Match, state.a, state.b, state.c) == 0) {
        EnterSubdirectory(DuneV2);
        Tamo.SetFilename(ini.c_str());
        Observer.SetSelected(DuneV2);
        set = DuneV2;
    } else {
        selected = false;
        NoFirmwareFits(state, device);
    }
    if (selected) {
        TTamoThread thread(Tamo, card);
        ProgramIfNoneFailed(state, device, thread, set);
    }
    ReturnHome(home.Home());
}

bool TProgrammingRun::ProgramIfNoneFailed(TRunState &state, const QString &device,
                                          TProgramThread &thread, std::string_view set) {
    if (!state.ok) {
        Observer.NotProgrammed();
        WriteLine(QCoreApplication::translate(
                      "ProgrammingRun", "%1 is not programmed because an earlier device failed.")
                      .arg(device));
        return false;
    }
    // The set's files are those that were checked, or nothing is written from them.
    if (PackageChanged)
        if (const QString changed = PackageChanged(set); !changed.isEmpty())
            throw std::runtime_error(changed.toLocal8Bit().toStdString());
    const TCurrentProgramThreadGuard current(thread); // waited for and released on every exit
    Writing = device;
    const auto notWriting = qScopeGuard([this] { Writing.clear(); });
    Observer.ProgrammingStarts();
    const int32_t status = ProgramNonblocking(thread, View);
    // A worker that ended without a result says why; a library's nonzero status is told by the
    // library's own last line before it.
    const bool workerError = status == WorkerFailedStatus && thread.Ended() && thread.Error();
    if (workerError)
        WorkerFailed(device, thread.Error());
    else
        Observer.Programmed(status, status != 0 ? thread.LastOutputLine() : QString());
    if (status == 0) {
        ++state.programmed;
        return true;
    }
    Failed(state);
    return false;
}

void TProgrammingRun::WorkerFailed(const QString &device, const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const TFlashHostFault &fault) {
        switch (fault.Kind) {
        case TFlashHostFault::TKind::Crashed: {
            const QString signal = SignalText(fault.Signal);
            WriteLine(QCoreApplication::translate(
                          "ProgrammingRun", "The flash library crashed (%1) while programming %2.")
                          .arg(signal, device));
            Observer.ProgrammingFailed(
                QCoreApplication::translate("ProgrammingRun", "the flash library crashed (%1)")
                    .arg(signal));
            return;
        }
        case TFlashHostFault::TKind::TimedOut:
            WriteLine(
                QCoreApplication::translate(
                    "ProgrammingRun", "Programming %1 timed out: it sent nothing for %2 s and was "
                                      "given up, so the device's state is unknown.")
                    .arg(device)
                    .arg(std::chrono::duration_cast<std::chrono::seconds>(fault.Silence).count()));
            Observer.ProgrammingTimedOut();
            Observer.ProgrammingFailed(QCoreApplication::translate(
                "ProgrammingRun", "timed out: the device's state is unknown"));
            return;
        default:
            break;
        }
    } catch (...) {
    }
    const QString why = Describe(error);
    WriteLine(QCoreApplication::translate("ProgrammingRun", "Programming %1 stopped: %2.")
                  .arg(device, why));
    Observer.ProgrammingFailed(why);
}

void TProgrammingRun::NoFirmwareFits(TRunState &state, const QString &device) {
    // The libraries print nothing here, so the log says why the run fails.
    WriteLine(QCoreApplication::translate("ProgrammingRun", "No firmware in this package fits %1.")
                  .arg(device));
    Observer.NoFirmware();
    Failed(state);
}

void TProgrammingRun::NoLibraryServes(TRunState &state, const QString &device,
                                      const std::string &driver) {
    const QString error =
        QCoreApplication::translate("ProgrammingRun", "no flash library serves its driver \"%1\"")
            .arg(QString::fromLocal8Bit(driver));
    Observer.DeviceError(error);
    WriteLine(QCoreApplication::translate("ProgrammingRun", "%1 is not programmed: %2.")
                  .arg(device, error));
    Failed(state);
}

void TProgrammingRun::RunError(TRunState &state, const std::exception_ptr &error) {
    state.ok = false;
    WriteLine(
        QCoreApplication::translate("ProgrammingRun", "The run stopped: %1.").arg(Describe(error)));
}

void TProgrammingRun::HoldSignals(bool holding) {
    if (StopSignals == nullptr || SignalsHeld == holding)
        return;
    SignalsHeld = holding;
    StopSignals->Hold(holding);
}

void TProgrammingRun::WriteLine(const QString &line) {
    // A line of the program's own; an open line of library output is closed first.
    JoinPieceIntoLog(Log, (LineOpen ? QStringLiteral("\n") : QString()) + line + u'\n', LineOpen);
}

void TProgrammingRun::WriteNotice(const QString &line) {
    if (!LineOpen || Log.IsEmpty()) {
        WriteLine(line);
        return;
    }
    Log.InsertAboveLastLine(line);
}

QString TProgrammingRun::DeviceName(int row) const {
    return DeviceWithSerial(View.RowCaption(row), View.RowSerialText(row));
}

void TProgrammingRun::Failed(TRunState &state) {
    state.ok = false;
    Tone.Beep(FailureHz, ShortMs);
}

void TProgrammingRun::RestartPass(TRunState &state) {
    const int count = View.RowCount();
    for (int row = 0; row < count; ++row) {
        if (!View.RowChecked(row))
            continue;
        // One device that cannot be restarted keeps no other from its restart.
        try {
            const int32_t card = ParseCardNumber(View.RowCardText(row));
            View.SetStatusText(
                QCoreApplication::translate("ProgrammingRun", "Restarting device %1...").arg(card));
            Observer.Restarting(row);
            const std::string driver = View.RowDriver(row).toLocal8Bit().toStdString();
            if (driver == "qcanl")
                Tamo.cleanup_and_reset(card);
            else
                Orbel.cleanup_and_reset_orbel(driver.c_str(), card);
            EndOpenLine();
            Observer.Restarted(row);
        } catch (...) {
            state.ok = false;
            WriteLine(QCoreApplication::translate("ProgrammingRun", "Restarting %1 failed: %2.")
                          .arg(DeviceName(row), Describe(std::current_exception())));
        }
    }
}

void TProgrammingRun::ReportOutcome(TRunState &state) {
    // Decided once, from the run's own steps and each device's verdict: a device that reported
    // success but did not take, or did not come back, fails the run.
    const bool success = state.ok && state.verified;
    state.reported = true;
    Observer.OutcomeShown(success, state.needsPowerCycle);
    if (success) {
        View.SetStatusText(QCoreApplication::translate("ProgrammingRun", "Success!"));
        View.ProcessMessages();
        Tone.Beep(523, 200);
        Tone.Beep(659, 200);
        Tone.Beep(784, 200);
        Tone.Beep(1046, 400);
        View.ShowSuccessNavigation();
    } else {
        View.SetStatusText(QCoreApplication::translate("ProgrammingRun", "Failure!"));
        View.ProcessMessages();
        Tone.Beep(FailureHz, LongMs);
    }
    // The report is saved and the outcome shown: a signal that came meanwhile is taken as a stop
    // now, and a later one does what it always does, also while the notice below waits.
    HoldSignals(false);
    if (!state.needsPowerCycle)
        return;
    // A run stopped by a signal ends the program now: the notice goes into the log, where
    // nothing waits for an answer.
    if (Stop != 0)
        WriteLine(QCoreApplication::translate("ProgrammingRun", PowerCycleMessage));
    else
        View.ShowInformation(QCoreApplication::translate("ProgrammingRun", PowerCycleMessage));
}
