/*
 * Sets the host's timeouts and notice sink before anything is bound. It then binds the CAN library
 * and starts the host only when that binding succeeds, so the first non-empty fault is the one
 * answered.
 */
#include "DeviceLibraryStart.h"

#include "ImportedLibraries.h"
#include "TranslatedText.h"

TUserText StartDeviceLibraries(TFlashHost &host, std::optional<std::chrono::seconds> deviceTimeout,
                               std::optional<std::chrono::seconds> callTimeout,
                               const TFlashHost::TNotice &notice) {
    host.SetDeviceTimeout(deviceTimeout ? *deviceTimeout
                                        : TFlashHost::DeviceTimeoutFromEnvironment(notice));
    host.SetCallTimeout(callTimeout ? *callTimeout
                                    : TFlashHost::CallTimeoutFromEnvironment(notice));
    host.SetNotice(notice);
    TUserText fault = BindImportedCanLibrary();
    if (fault.Empty())
        fault = host.Start();
    return fault;
}
