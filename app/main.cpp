// Velmora Firmware Update: started inside a firmware package folder, which stays the current
// directory for the whole run.
#include "TApplication.h"
#include "TMainForm.h"
#include "TQtMessageBox.h"

#include "TAlsaTone.h"
#include "TCanLibrary.h"
#include "TDeviceChangeMonitor.h"
#include "TDocumentOpener.h"
#include "TExceptionHandler.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <QApplication>

#include <memory>

int main(int argc, char **argv) {
    TApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora Firmware update"));

    TQtMessageBox messages;
    TExceptionHandler exceptions(messages);
    application.SetExceptionHandler(&exceptions);

    TImportedCanLibrary can;
    TImportedTamoFlashLibrary tamoFlash;
    TImportedOrbelFlashLibrary orbelFlash;
    TAlsaTone tone;
    TDesktopDocumentOpener documents;

    TMainForm MainForm({can, tamoFlash, orbelFlash, tone, messages, documents});
    std::unique_ptr<TDeviceChangeMonitor> deviceChanges;
    if (auto source = OpenUdevDeviceEvents()) {
        deviceChanges = std::make_unique<TDeviceChangeMonitor>(std::move(source));
        MainForm.WatchDeviceChanges(*deviceChanges);
    }
    MainForm.show();
    return application.exec();
}
