// The window's services over the real stand-in libraries, which the bench drives, with the flash
// libraries in the flash-library host as the program has them, and the desktop's tones, message
// boxes and documents recorded; and the window tests' gestures.
#pragma once

#include "TTestServices.h"
#include "WindowGestures.h"

#include "HostedFlashLibraries.h"
#include "TCanLibrary.h"
#include "TFlashHost.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

struct THostedStandInServices {
    TFlashHost Host;
    TImportedCanLibrary Can;
    THostedTamoFlashLibrary TamoFlash{Host};
    THostedOrbelFlashLibrary OrbelFlash{Host};
    TRecordingTone Tone;
    TRecordingMessageBox Messages;
    TRecordingDocuments Documents;

    TMainFormServices Services() {
        TMainFormServices services{Can, TamoFlash, OrbelFlash, Tone, Messages, Documents};
        services.FlashHost = &Host;
        return services;
    }
};
