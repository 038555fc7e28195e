#include "TProgramServices.h"

#include "TApplication.h"

TProgramServices::TProgramServices(TApplication &application) : Application(application) {
    Application.SetExceptionHandler(&Exceptions);
}

TProgramServices::~TProgramServices() {
    Application.SetExceptionHandler(nullptr);
}

TMainFormServices TProgramServices::ForWindow() {
    return {Can, TamoFlash, OrbelFlash, Tone, Messages, Documents, &RunLock};
}

void TProgramServices::WatchDeviceChanges(TMainForm &form) {
    if (!DeviceChanges) {
        auto source = OpenUdevDeviceEvents();
        if (!source)
            return;
        DeviceChanges = std::make_unique<TDeviceChangeMonitor>(std::move(source));
    }
    form.WatchDeviceChanges(*DeviceChanges);
}
