// The CAN interface library (busdrv32): channel enumeration, channel data and LED control.
// Every operation takes and returns 32-bit integers; a status of 0 means success and failures
// are negative, so two statuses add up to 0 only when both calls succeeded.
#pragma once

#include "LibraryCall.h"

VELMORA_EXTERN_C_BEGIN

// Channel data items read by the program, with the buffer size each needs.
enum {
    ItemHardwareType = 4,     // 4 bytes: hardware type code
    ItemCardNumber = 5,       // 4 bytes: card number, names the device to the flash libraries
    ItemChannelOnCard = 6,    // 4 bytes: index of the channel on its device
    ItemSerialNumber = 7,     // 4 bytes: serial number
    ItemFirmwareRevision = 9, // 8 bytes: 16-bit words build, (unused), minor, major
    ItemProductNumber = 11,   // 8 bytes: product number (EAN), 32-bit halves, low first
    ItemDeviceName = 26,      // 65 bytes: 8-bit text up to its first NUL
    ItemDriverName = 27       // 65 bytes: 8-bit text
};

enum { DeviceTextSize = 65 };

VELMORA_API void VELMORA_CALL canInitializeLibrary(void);
VELMORA_API int32_t VELMORA_CALL canUnloadLibrary(void);
// Writes the channel count on every call.
VELMORA_API int32_t VELMORA_CALL canGetNumberOfChannels(int32_t *count);
VELMORA_API int32_t VELMORA_CALL canGetChannelData(int32_t channel, int32_t item, void *buffer,
                                                   uint32_t bufferSize);
// Returns a channel handle (negative on failure).
VELMORA_API int32_t VELMORA_CALL canOpenChannel(int32_t channel, int32_t flags);
VELMORA_API int32_t VELMORA_CALL zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs);
VELMORA_API int32_t VELMORA_CALL canClose(int32_t handle);

VELMORA_EXTERN_C_END
