// The window's services over the real stand-in libraries, which the bench drives, with the
// desktop's tones, message boxes and documents recorded.
#pragma once

#include "TTestServices.h"

#include "TCanLibrary.h"
#include "TDeviceListView.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <QTest>

struct TStandInServices {
    TImportedCanLibrary Can;
    TImportedTamoFlashLibrary TamoFlash;
    TImportedOrbelFlashLibrary OrbelFlash;
    TRecordingTone Tone;
    TRecordingMessageBox Messages;
    TRecordingDocuments Documents;

    TMainFormServices Services() { return {Can, TamoFlash, OrbelFlash, Tone, Messages, Documents}; }
};

// Checks or unchecks a row of the device list as a person does: a click on its check box.
inline void ClickCheckBox(TMainForm &form, int row) {
    QTest::mouseClick(form.ListView->viewport(), Qt::LeftButton, {},
                      form.ListView->CheckBoxRect(form.Row(row)).center());
}
