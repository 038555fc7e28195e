#include "DeviceLibraryStart.h"

#include "ImportedLibraries.h"
#include "TranslatedText.h"

TUserText StartDeviceLibraries(TFlashHost &host, std::optional<std::chrono::seconds> deviceTimeout,
                               std::optional<std::chrono::seconds> callTimeout) {
    host.SetDeviceTimeout(
        deviceTimeout ? *deviceTimeout : TFlashHost::DeviceTimeoutFromEnvironment(PrintTranslated));
    host.SetCallTimeout(callTimeout ? *callTimeout
                                    : TFlashHost::CallTimeoutFromEnvironment(PrintTranslated));
    host.SetNotice(PrintTranslated);
    TUserText fault = BindImportedCanLibrary();
    if (fault.Empty())
        fault = host.Start();
    return fault;
}
