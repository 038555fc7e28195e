// The program's view of the "qcany"/"qcanyr"/"qcanf" platform's flash library (orbel_flash).
// The imported implementation calls the library's exported operations; tests put a recording
// fake in its place.
#pragma once

#include "PrintfCallback.h"

#include <cstdint>

class TOrbelFlashLibrary {
public:
    virtual ~TOrbelFlashLibrary() = default;
    virtual int32_t register_printf_callback_orbel(TPrintfCallback cb) = 0;
    virtual int32_t GetEanOrbel(const char *driver, int32_t card, uint32_t *a, uint32_t *b) = 0;
    virtual int32_t matchIniOrbel(const char *path, uint32_t a, uint32_t b) = 0;
    virtual int32_t SetFilenameOrbel(const char *name) = 0;
    virtual int32_t DoProgramOrbel(const char *driver, int32_t card) = 0;
    virtual int32_t cleanup_and_reset_orbel(const char *driver, int32_t card) = 0;
};

// Binds TOrbelFlashLibrary to the imported orbel_flash operations.
class TImportedOrbelFlashLibrary final : public TOrbelFlashLibrary {
public:
    int32_t register_printf_callback_orbel(TPrintfCallback cb) override;
    int32_t GetEanOrbel(const char *driver, int32_t card, uint32_t *a, uint32_t *b) override;
    int32_t matchIniOrbel(const char *path, uint32_t a, uint32_t b) override;
    int32_t SetFilenameOrbel(const char *name) override;
    int32_t DoProgramOrbel(const char *driver, int32_t card) override;
    int32_t cleanup_and_reset_orbel(const char *driver, int32_t card) override;
};
