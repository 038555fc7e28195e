// What the window works through; main.cpp hands the real libraries and desktop services,
// tests hand fakes and recorders. Each must outlive the window. The pages work through the same.
#pragma once

class TCanLibrary;
class TDesktopNotifier;
class TDocumentOpener;
class TFlashHost;
class TFolderChooser;
class TMessageBox;
class TOrbelFlashLibrary;
class TRunLock;
class TShutdownInhibitor;
class TSignatureVerifier;
class TStopSignals;
class TTamoFlashLibrary;
class TTaskbarProgress;
class TTone;

struct TMainFormServices {
    TCanLibrary &Can;
    TTamoFlashLibrary &TamoFlash;
    TOrbelFlashLibrary &OrbelFlash;
    TTone &Tone;
    TMessageBox &Messages;
    TDocumentOpener &Documents;
    // Keeps programming runs to one per machine; none (tests) leaves runs unlimited.
    TRunLock *RunLock = nullptr;
    // Held while a run programs devices; none (tests) leaves signals as they are.
    TStopSignals *StopSignals = nullptr;
    // Holds off shutdown and sleep while a run programs devices; none (tests) holds nothing.
    TShutdownInhibitor *ShutdownInhibitor = nullptr;
    // Tells the desktop of a run's end while the window is not active, and shows the run's
    // progress on the taskbar entry; none (tests) tells it nothing.
    TDesktopNotifier *Notifier = nullptr;
    TTaskbarProgress *Taskbar = nullptr;
    // The flash-library host the flash libraries are reached through; none: they are not hosted.
    const TFlashHost *FlashHost = nullptr;
    // Asks for a firmware package folder where the program was started outside one; none (tests)
    // offers no such choice.
    TFolderChooser *Folders = nullptr;
    // Checks a sealed package's signature against the trusted keys; none: a signed package cannot
    // be checked, and fails its check.
    TSignatureVerifier *Signatures = nullptr;
    // VELMORA_REQUIRE_SEALED=1: an unsealed or unsigned package is refused.
    bool RequireSealed = false;
};
