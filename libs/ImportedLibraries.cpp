#include "TCanLibrary.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"
#include "busdrv32.h"
#include "orbel_flash.h"
#include "tamo_flash.h"

// Each method forwards to the imported operation of the same name; the global scope operator
// keeps the call from resolving to the method itself.

void TImportedCanLibrary::canInitializeLibrary() {
    ::canInitializeLibrary();
}
int32_t TImportedCanLibrary::canUnloadLibrary() {
    return ::canUnloadLibrary();
}
int32_t TImportedCanLibrary::canGetNumberOfChannels(int32_t *count) {
    return ::canGetNumberOfChannels(count);
}
int32_t TImportedCanLibrary::canGetChannelData(int32_t channel, int32_t item, void *buffer,
                                               uint32_t bufferSize) {
    return ::canGetChannelData(channel, item, buffer, bufferSize);
}
int32_t TImportedCanLibrary::canOpenChannel(int32_t channel, int32_t flags) {
    return ::canOpenChannel(channel, flags);
}
int32_t TImportedCanLibrary::zqFlashLeds(int32_t handle, int32_t action, int32_t timeMs) {
    return ::zqFlashLeds(handle, action, timeMs);
}
int32_t TImportedCanLibrary::canClose(int32_t handle) {
    return ::canClose(handle);
}

int32_t TImportedTamoFlashLibrary::register_printf_callback(TPrintfCallback cb) {
    return ::register_printf_callback(cb);
}
int32_t TImportedTamoFlashLibrary::GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) {
    return ::GetEan(card, a, b, c);
}
int32_t TImportedTamoFlashLibrary::matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) {
    return ::matchIni(path, a, b, c);
}
int32_t TImportedTamoFlashLibrary::SetFilename(const char *name) {
    return ::SetFilename(name);
}
int32_t TImportedTamoFlashLibrary::DoProgram(int32_t card) {
    return ::DoProgram(card);
}
int32_t TImportedTamoFlashLibrary::cleanup_and_reset(int32_t card) {
    return ::cleanup_and_reset(card);
}

int32_t TImportedOrbelFlashLibrary::register_printf_callback_orbel(TPrintfCallback cb) {
    return ::register_printf_callback_orbel(cb);
}
int32_t TImportedOrbelFlashLibrary::GetEanOrbel(const char *driver, int32_t card, uint32_t *a,
                                                uint32_t *b) {
    return ::GetEanOrbel(driver, card, a, b);
}
int32_t TImportedOrbelFlashLibrary::matchIniOrbel(const char *path, uint32_t a, uint32_t b) {
    return ::matchIniOrbel(path, a, b);
}
int32_t TImportedOrbelFlashLibrary::SetFilenameOrbel(const char *name) {
    return ::SetFilenameOrbel(name);
}
int32_t TImportedOrbelFlashLibrary::DoProgramOrbel(const char *driver, int32_t card) {
    return ::DoProgramOrbel(driver, card);
}
int32_t TImportedOrbelFlashLibrary::cleanup_and_reset_orbel(const char *driver, int32_t card) {
    return ::cleanup_and_reset_orbel(driver, card);
}
