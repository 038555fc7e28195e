// The programming run behind "&Start Upgrade": for every checked device row it identifies the
// device, selects the firmware set that fits it from the package, programs it on a worker while
// the libraries' output streams into the log, then restarts every checked device and reports
// the outcome with a status text, tones and, where a power cycle is needed, a message box.
// Runs on the UI thread.
//
// In the window: TMainForm implements TProgrammingView, its log box Memo1 TProgressLog; it owns
// one TProgrammingRun; ProgramBtnClick calls Run(); its close event asks QueryClose() and is
// ignored while that answers false; its CloseWindow() closes the window.
#pragma once

#include "TOrbelFlashLibrary.h"
#include "TProgrammingView.h"
#include "TProgressLog.h"
#include "TTamoFlashLibrary.h"
#include "TTone.h"

#include <QString>

#include <cstdint>
#include <string>

class TProgramThread;

class TProgrammingRun {
public:
    TProgrammingRun(TProgrammingView &view, TProgressLog &log, TTamoFlashLibrary &tamo,
                    TOrbelFlashLibrary &orbel, TTone &tone);

    // ProgramBtnClick's body. Returns when the run has ended and the list is refreshed; a call
    // made while a run is going on returns at once. An exception is raised only by the final
    // list refresh.
    void Run();
    bool IsRunning() const { return Running; }
    // Asked when the window is about to close. true: it may close now. false: a run is going on
    // and must not be interrupted; the window stays, and the run calls the view's CloseWindow()
    // once it has ended.
    bool QueryClose();

    // Shown after a successful run in which a set was selected from "pcie".
    static constexpr const char *PowerCycleMessage =
        "When updating PCIe or Mini PCIe devices, a complete shutdown of the computer is required "
        "in order to power cycle the device.";

private:
    // The state of one run.
    struct TRunState {
        bool ok = true;
        bool needsPowerCycle = false;
        uint32_t a = 0, b = 0, c = 0;
    };

    void RunSteps();
    void ProgramPass(TRunState &state);
    void ProgramOrbelDevice(TRunState &state, const std::string &driver, int32_t card);
    void ProgramTamoDevice(TRunState &state, int32_t card);
    void ProgramOnWorker(TRunState &state, TProgramThread &thread);
    void RestartPass();
    void ReportOutcome(const TRunState &state);
    // No set of the package fits the device: says so in the log and fails the run.
    void NoFirmwareFits(TRunState &state, int32_t card);
    void Failed(TRunState &state);

    TProgrammingView &View;
    TProgressLog &Log;
    TTamoFlashLibrary &Tamo;
    TOrbelFlashLibrary &Orbel;
    TTone &Tone;
    bool Running = false;
    bool CloseRequested = false;
};
