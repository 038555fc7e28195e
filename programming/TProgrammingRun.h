// The programming run behind "&Start Upgrade": for every checked device row it identifies the
// device, selects the firmware set that fits it from the package, programs it on a worker while
// the libraries' output streams into the log, then restarts every checked device, refreshes the
// list to verify each one, and reports the outcome with a status text, tones and, where a power
// cycle is needed, a message box. Runs on the UI thread.
//
// In the window: the update page (TUpdatePage) implements TProgrammingView, its log box Memo1
// TProgressLog; it owns one TProgrammingRun; ProgramBtnClick calls Run(); the window's close
// event asks QueryClose() and is ignored while that answers false; CloseWindow() closes the
// window.
#pragma once

#include "TOrbelFlashLibrary.h"
#include "TProgrammingView.h"
#include "TProgressLog.h"
#include "TRunObserver.h"
#include "TTamoFlashLibrary.h"
#include "TTone.h"

#include <QString>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

class TFlashHost;
class TProgramThread;
class TRunLock;
class TShutdownInhibitor;
class TStopSignals;

class TProgrammingRun {
public:
    // runLock, when given, keeps runs to one per machine; observer, when given, is told each
    // step (the run report keeps its record through it); stopSignals, when given, are held from
    // the first library call until the report is saved and the outcome shown, and the front-end
    // hands each one that came to RequestStop(); inhibitor, when given, holds off shutdown and
    // sleep from the libraries' callback registrations to the end of the restart pass, and where it
    // cannot, the log says so in one line. All must outlive the run.
    TProgrammingRun(TProgrammingView &view, TProgressLog &log, TTamoFlashLibrary &tamo,
                    TOrbelFlashLibrary &orbel, TTone &tone, TRunLock *runLock = nullptr,
                    TRunObserver *observer = nullptr, TStopSignals *stopSignals = nullptr,
                    TShutdownInhibitor *inhibitor = nullptr);

    // ProgramBtnClick's body. Returns when the run has ended; a call made while a run is going
    // on returns at once, and one with no checked row only says so in the status text. While
    // another run on the machine holds the run lock, the view shows an error and nothing starts.
    // Every error of the run is written into the log and fails it. The closing refresh comes
    // after the restart pass and before the outcome, which it helps decide; an exception it
    // raised fails the run and is raised again once the run has ended, the only one that is.
    void Run();
    bool IsRunning() const { return Running; }
    // Asked when the window is about to close. true: it may close now. false: a run is going on
    // and must not be interrupted; the window stays, and the run calls the view's CloseWindow()
    // once it has ended.
    bool QueryClose();
    // A signal that would end the program came while the signals were held. The first stops the
    // run after the device being written: no other device is programmed, every checked one is
    // restarted, the run fails and its report is saved; then the view's CloseWindow() ends the
    // program. The log's line says where the run is: after the programming pass nothing is left
    // out, and the run does not fail for it. A later one says in the log which device is still
    // being written and why it is not cut short. false: no run is going on, and the caller ends
    // the program itself.
    bool RequestStop(int signal);
    // The first signal that stopped the last run; 0 when none did.
    int StopSignal() const { return Stop; }
    // The flash-library host the libraries' calls go through, if they do: a later signal during a
    // programming call then says how long the call may stay silent before it is given up.
    void WatchFlashHost(const TFlashHost *host) { FlashHost = host; }
    // Asked just before a device is programmed, with the token of its set's folder: why that
    // set's files are no longer the ones checked before the run (empty when they are). A device
    // whose set changed fails, and nothing is written to it. Without it nothing is asked.
    void GuardPackage(std::function<QString(std::string_view set)> changed) {
        PackageChanged = std::move(changed);
    }

    // The texts below are English; they are shown through QCoreApplication::translate in the
    // "ProgrammingRun" context.

    // Shown once after every run that programmed a device from a "pcie" set with status 0,
    // whatever happened to the other devices.
    static constexpr const char *PowerCycleMessage = QT_TRANSLATE_NOOP(
        "ProgrammingRun",
        "When updating PCIe or Mini PCIe devices, a complete shutdown of the computer is required "
        "in order to power cycle the device.");

    // Shown, and nothing started, while another run holds the run lock.
    static constexpr const char *AnotherRunMessage = QT_TRANSLATE_NOOP(
        "ProgrammingRun",
        "Another run is programming devices on this computer, in another window or program. "
        "Nothing was started: wait until that run has finished, then press Start Upgrade again.");
    // Follows AnotherRunMessage where the system names the holder; %1 is "process 1234, program".
    static constexpr const char *LockHolderMessage =
        QT_TRANSLATE_NOOP("ProgrammingRun", "The run that holds the lock is %1.");
    // Shown, and nothing started, when the run lock cannot be taken at all; %1 is the reason.
    static constexpr const char *NoRunLockMessage = QT_TRANSLATE_NOOP(
        "ProgrammingRun",
        "Nothing was started: the lock that keeps two runs from programming devices at the same "
        "time cannot be taken (%1).");
    // The log's line where shutdown and sleep cannot be held off; %1 is the reason.
    static constexpr const char *NoShutdownInhibitorMessage = QT_TRANSLATE_NOOP(
        "ProgrammingRun", "Shutdown and sleep are not held off during this run: %1.");

private:
    // The state of one run.
    struct TRunState {
        bool ok = true;
        // A device was programmed from a "pcie" set with status 0.
        bool needsPowerCycle = false;
        // Devices whose programming call succeeded; success needs at least one.
        int programmed = 0;
        // The closing refresh verified every checked device.
        bool verified = false;
        // The outcome (status text and tones) has been shown.
        bool reported = false;
        uint32_t a = 0, b = 0, c = 0;
    };

    bool AnyRowChecked() const;
    int CheckedRowCount() const;
    // Takes the run lock, or has the view say why it cannot be taken.
    bool TakeRunLock();
    void RunSteps();
    void ProgramPass(TRunState &state);
    // One checked row's step: identification, set selection, programming. Throws on an error,
    // which the pass writes into the log and counts as the run's failure.
    void ProgramDevice(TRunState &state, int row, const QString &device);
    void ProgramOrbelDevice(TRunState &state, const QString &device, const std::string &driver,
                            int32_t card);
    void ProgramTamoDevice(TRunState &state, const QString &device, int32_t card);
    // Programs the device on its worker, or, once the run has failed, says in the log that it
    // is left as it is. true: its programming call returned 0.
    bool ProgramIfNoneFailed(TRunState &state, const QString &device, TProgramThread &thread,
                             std::string_view set);
    // The worker ended without a result: says why in the log and tells the record.
    void WorkerFailed(const QString &device, const std::exception_ptr &error);
    void RestartPass(TRunState &state);
    // The list shows what the devices run now, and the record verifies each checked device
    // against it. Returns what the refresh raised, if it did.
    std::exception_ptr ClosingRefresh(TRunState &state);
    // Decides the outcome, once, and shows it.
    void ReportOutcome(TRunState &state);
    // No set of the package fits the device: says so in the log and fails the run.
    void NoFirmwareFits(TRunState &state, const QString &device);
    void NoLibraryServes(TRunState &state, const QString &device, const std::string &driver);
    // Something beyond a single device's step went wrong: says so in the log; the run fails.
    void RunError(TRunState &state, const std::exception_ptr &error);
    void Failed(TRunState &state);
    // Holds the stop signals, or releases them once; without stop signals nothing.
    void HoldSignals(bool holding);
    // Writes a whole line of the program's own into the log.
    void WriteLine(const QString &line);
    // A notice that may come in the middle of a line of library output: it stands on a line of
    // its own, and the line it came into goes on after it.
    void WriteNotice(const QString &line);
    // The device of a row as the user sees it in the list: "name, serial N".
    QString DeviceName(int row) const;

    TProgrammingView &View;
    TProgressLog &Log;
    TTamoFlashLibrary &Tamo;
    TOrbelFlashLibrary &Orbel;
    TTone &Tone;
    TRunLock *RunLock;
    TRunObserver NoObserver;
    TRunObserver &Observer;
    TStopSignals *StopSignals;
    TShutdownInhibitor *Inhibitor;
    bool Running = false;
    bool CloseRequested = false;
    // The signal that stopped the run, 0 while none did.
    int Stop = 0;
    // The device whose programming call is going on, as the log names it; empty between calls.
    QString Writing;
    const TFlashHost *FlashHost = nullptr;
    std::function<QString(std::string_view)> PackageChanged;
    // Where the run is, for the words of a stop request.
    enum class TStage { Programming, Restarting, Ending };
    TStage Stage = TStage::Programming;
    bool SignalsHeld = false;
};
