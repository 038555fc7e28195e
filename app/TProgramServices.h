// The real services the program runs on: the device libraries, the desktop's tones, message
// boxes and documents, the run lock, logind's shutdown inhibitor, the application's exception
// handler and device-change notification.
// The program and its walkthrough start the window over the same ones.
#pragma once

#include "TMainForm.h"
#include "TQtFolderChooser.h"
#include "TQtMessageBox.h"

#include "HostedFlashLibraries.h"
#include "TAlsaTone.h"
#include "TBootId.h"
#include "TCanLibrary.h"
#include "TDeviceChangeMonitor.h"
#include "TDocumentOpener.h"
#include "TExceptionHandler.h"
#include "TFlashHost.h"
#include "TGpgmeSignatures.h"
#include "TLogindShutdownInhibitor.h"
#include "TOrbelFlashLibrary.h"
#include "TRunLock.h"
#include "TSessionBusNotifier.h"
#include "TStopSignals.h"
#include "TTamoFlashLibrary.h"
#include "TrustedKeys.h"

#include <chrono>
#include <filesystem>
#include <memory>

class TApplication;

// StartDeviceLibraries, before any window appears. A missing library or operation, or a host
// that cannot start, is said in an error box and on stderr (for a start from a terminal), and the
// answer is false: the program must end then.
// The host's notices (a timeout in the environment that is none, a host that ended between
// calls) are said on stderr and in a message box too, shown from the event loop whichever thread
// said it, so that no library call waits for the box: messages must outlive the host.
bool BindDeviceLibraries(TMessageBox &messages, TFlashHost &host);

// Saves the report of every run that a program of ours left cut off (killed, a crash, the power)
// and tells the user over the window (TMainForm::TellOfInterruptedRuns).
void TellOfInterruptedRuns(TMainForm &form, const QString &journalFolder,
                           const QString &reportFolder);

// Where an earlier run left PCIe cards waiting for a power cycle: after a new boot each is read
// through can, its verdict completes the run's report and one message box names them; in the
// same boot the box says once that the shutdown is still needed.
void TellOfPowerCycles(TMessageBox &messages, TCanLibrary &can, const QString &stateFolder,
                       const QString &reportFolder, const TBootId &boot);

class TProgramServices {
public:
    // Makes the exception handler the application's, until the services go. The flash libraries
    // are reached through the started host, whose device timeout is the window's. The run lock is
    // the machine's unless another lock file is given.
    TProgramServices(TApplication &application, TFlashHost &flashHost,
                     std::filesystem::path runLockFile = TFileRunLock::DefaultFile());
    ~TProgramServices();
    TProgramServices(const TProgramServices &) = delete;
    TProgramServices &operator=(const TProgramServices &) = delete;

    TMainFormServices ForWindow();
    // Refreshes the window's device list on device changes, where the system reports them.
    void WatchDeviceChanges(TMainForm &form);
    // TellOfInterruptedRuns() with the user's folders.
    void TellOfInterruptedRuns(TMainForm &form);
    // TellOfPowerCycles() with the user's folders and the system's boot id.
    void TellOfPowerCycles();
    // Hands the window the signals that came while a run held them.
    void WatchStopSignals(TMainForm &form) { StopForm = &form; }

private:
    TApplication &Application;
    TQtMessageBox Messages;
    TExceptionHandler Exceptions{Messages};
    TImportedCanLibrary Can;
    TFlashHost &FlashHost;
    THostedTamoFlashLibrary TamoFlash{FlashHost};
    THostedOrbelFlashLibrary OrbelFlash{FlashHost};
    TAlsaTone Tone;
    TDesktopDocumentOpener Documents{Messages};
    TQtFolderChooser Folders;
    // A sealed package's signature is checked against the trusted keys: VELMORA_KEYRING, else
    // the system's folder of them.
    TGpgmeVerifier Signatures{TrustedKeys::KeyringFiles({})};
    TFileRunLock RunLock;
    TLogindShutdownInhibitor ShutdownInhibitor;
    TFreedesktopNotifier Notifier;
    TLauncherEntryProgress Taskbar;
    TMainForm *StopForm = nullptr;
    TProcessStopSignals StopSignals{[this](int signal) {
        if (StopForm != nullptr)
            StopForm->StopSignalReceived(signal);
    }};
    std::unique_ptr<TDeviceChangeMonitor> DeviceChanges;
};
