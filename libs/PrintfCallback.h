// The progress callback that both flash libraries print through: one NUL-terminated 8-bit
// string a call, no result.
#pragma once

#include "LibraryCall.h"

VELMORA_EXTERN_C_BEGIN
typedef void(VELMORA_CALL *TPrintfCallback)(const char *text);
VELMORA_EXTERN_C_END
