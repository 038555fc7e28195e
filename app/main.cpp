// Velmora Firmware Update: started inside a firmware package folder, which stays the current
// directory for the whole run.
#include "TApplication.h"
#include "TMainForm.h"
#include "TProgramServices.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char **argv) {
    TApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora Firmware update"));
    // The flash libraries run in a host process of ours, which lives as long as the window.
    TFlashHost flashHost;
    {
        TQtMessageBox messages;
        if (!BindDeviceLibraries(messages, flashHost))
            return EXIT_FAILURE;
    }

    TProgramServices services(application, flashHost);
    TMainForm MainForm(services.ForWindow());
    services.WatchDeviceChanges(MainForm);
    services.WatchStopSignals(MainForm);
    MainForm.show();
    // Over the window: what a run that was cut off left behind.
    QTimer::singleShot(0, &MainForm, [&services] { services.TellOfInterruptedRuns(); });
    return application.exec();
}
