// The flash library of the "qcany", "qcanyr" and "qcanf" platform (orbel_flash). Results are
// 32-bit; 0 means match (matchIniOrbel) and success (DoProgramOrbel). Texts are NUL-terminated
// 8-bit text; driver is the row's driver token.
#pragma once

#include "LibraryCall.h"
#include "PrintfCallback.h"

VELMORA_EXTERN_C_BEGIN

VELMORA_API int32_t VELMORA_CALL register_printf_callback_orbel(TPrintfCallback cb);
// Fills the device's two identification values.
VELMORA_API int32_t VELMORA_CALL GetEanOrbel(const char *driver, int32_t card, uint32_t *a,
                                             uint32_t *b);
// path: a set's ini file relative to the current directory, backslash-separated.
VELMORA_API int32_t VELMORA_CALL matchIniOrbel(const char *path, uint32_t a, uint32_t b);
// name: the bare ini file name of the set in the current directory.
VELMORA_API int32_t VELMORA_CALL SetFilenameOrbel(const char *name);
// Blocks until the device is programmed; prints progress through the callback meanwhile.
VELMORA_API int32_t VELMORA_CALL DoProgramOrbel(const char *driver, int32_t card);
VELMORA_API int32_t VELMORA_CALL cleanup_and_reset_orbel(const char *driver, int32_t card);

VELMORA_EXTERN_C_END
