// The program's view of the "qcanl" platform's flash library (tamo_flash). The imported
// implementation calls the library's exported operations; tests put a recording fake in its place.
#pragma once

#include "PrintfCallback.h"

#include <cstdint>

class TTamoFlashLibrary {
public:
    virtual ~TTamoFlashLibrary() = default;
    virtual int32_t register_printf_callback(TPrintfCallback cb) = 0;
    virtual int32_t GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) = 0;
    virtual int32_t matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual int32_t SetFilename(const char *name) = 0;
    virtual int32_t DoProgram(int32_t card) = 0;
    virtual int32_t cleanup_and_reset(int32_t card) = 0;
};

// Binds TTamoFlashLibrary to the imported tamo_flash operations.
class TImportedTamoFlashLibrary final : public TTamoFlashLibrary {
public:
    int32_t register_printf_callback(TPrintfCallback cb) override;
    int32_t GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) override;
    int32_t matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) override;
    int32_t SetFilename(const char *name) override;
    int32_t DoProgram(int32_t card) override;
    int32_t cleanup_and_reset(int32_t card) override;
};
