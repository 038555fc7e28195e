// Calling convention and linkage of the three device libraries' exported operations.
// The same declarations serve the maker's Windows libraries and our Linux stand-ins.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define VELMORA_CALL __stdcall
#if defined(VELMORA_BUILDING_DEVICE_LIBRARY)
#define VELMORA_API __declspec(dllexport)
#else
#define VELMORA_API __declspec(dllimport)
#endif
#else
#define VELMORA_CALL
#define VELMORA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define VELMORA_EXTERN_C_BEGIN extern "C" {
#define VELMORA_EXTERN_C_END }
#else
#define VELMORA_EXTERN_C_BEGIN
#define VELMORA_EXTERN_C_END
#endif
