// The window's services over the real stand-in libraries, which the bench drives, with the
// desktop's tones, message boxes and documents recorded; and the window tests' gestures.
#pragma once

#include "TTestServices.h"
#include "WindowGestures.h"

#include "TCanLibrary.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

struct TStandInServices {
    TImportedCanLibrary Can;
    TImportedTamoFlashLibrary TamoFlash;
    TImportedOrbelFlashLibrary OrbelFlash;
    TRecordingTone Tone;
    TRecordingMessageBox Messages;
    TRecordingDocuments Documents;

    TMainFormServices Services() { return {Can, TamoFlash, OrbelFlash, Tone, Messages, Documents}; }
};
