// The flash library of the "qcanl" platform (tamo_flash). Results are 32-bit; 0 means match
// (matchIni) and success (DoProgram). Texts are NUL-terminated 8-bit text.
#pragma once

#include "LibraryCall.h"
#include "PrintfCallback.h"

VELMORA_EXTERN_C_BEGIN

VELMORA_API int32_t VELMORA_CALL register_printf_callback(TPrintfCallback cb);
// Fills the device's three identification values.
VELMORA_API int32_t VELMORA_CALL GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c);
// path: a set's ini file relative to the current directory, backslash-separated.
VELMORA_API int32_t VELMORA_CALL matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c);
// name: the bare ini file name of the set in the current directory.
VELMORA_API int32_t VELMORA_CALL SetFilename(const char *name);
// Blocks until the device is programmed; prints progress through the callback meanwhile.
VELMORA_API int32_t VELMORA_CALL DoProgram(int32_t card);
VELMORA_API int32_t VELMORA_CALL cleanup_and_reset(int32_t card);

VELMORA_EXTERN_C_END
