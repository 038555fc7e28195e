// How every program of ours (the window, the command line, the walkthrough) starts the device
// libraries, before it touches a device.
#pragma once

#include "TFlashHost.h"
#include "TranslatedText.h"
#include "UserText.h"

#include <chrono>
#include <optional>

// The flash-library host says its notices to notice (by default on stderr in the user's language)
// and takes the device and call timeouts given, else the environment's (VELMORA_DEVICE_TIMEOUT,
// VELMORA_CALL_TIMEOUT), before it starts, so that a library whose binding hangs is given up too;
// then the CAN library is bound in the program and the host, which binds the flash libraries, is
// started. Answers the fault; empty: all is bound.
TUserText StartDeviceLibraries(TFlashHost &host,
                               std::optional<std::chrono::seconds> deviceTimeout = std::nullopt,
                               std::optional<std::chrono::seconds> callTimeout = std::nullopt,
                               const TFlashHost::TNotice &notice = PrintTranslated);
