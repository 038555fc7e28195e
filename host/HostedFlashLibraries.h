// The two flash libraries reached through the flash-library host (TFlashHost.h): the same calls
// as the imported bindings, made in the host's process.
#pragma once

#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

class TFlashHost;

// tamo_flash in the host.
class THostedTamoFlashLibrary final : public TTamoFlashLibrary {
public:
    explicit THostedTamoFlashLibrary(TFlashHost &host) : Host(host) {}
    int32_t register_printf_callback(TPrintfCallback cb) override;
    int32_t GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) override;
    int32_t matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) override;
    int32_t SetFilename(const char *name) override;
    int32_t DoProgram(int32_t card) override;
    int32_t cleanup_and_reset(int32_t card) override;

private:
    TFlashHost &Host;
};

// orbel_flash in the host.
class THostedOrbelFlashLibrary final : public TOrbelFlashLibrary {
public:
    explicit THostedOrbelFlashLibrary(TFlashHost &host) : Host(host) {}
    int32_t register_printf_callback_orbel(TPrintfCallback cb) override;
    int32_t GetEanOrbel(const char *driver, int32_t card, uint32_t *a, uint32_t *b) override;
    int32_t matchIniOrbel(const char *path, uint32_t a, uint32_t b) override;
    int32_t SetFilenameOrbel(const char *name) override;
    int32_t DoProgramOrbel(const char *driver, int32_t card) override;
    int32_t cleanup_and_reset_orbel(const char *driver, int32_t card) override;

private:
    TFlashHost &Host;
};
