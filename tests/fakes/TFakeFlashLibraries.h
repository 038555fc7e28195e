// Recording flash libraries for unit tests. Each answers identification and matching from
// tables, programs with a configurable status and action, and keeps every call in order.
#pragma once

#include "TCallLog.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>

// What the fakes share: the tables and the call log.
struct TFakeFlashTables {
    struct TIdentity {
        uint32_t A = 0, B = 0, C = 0;
    };
    // Identification values by card number; an unknown card writes nothing and returns -1.
    std::map<int32_t, TIdentity> Identities;
    // Set ini path (as passed, backslashes included) -> the "a" values it fits.
    std::map<std::string, std::set<uint32_t>> Sets;
    // Programming status by card number; 0 when absent.
    std::map<int32_t, int32_t> ProgramStatus;
    // Runs inside the programming call (on the caller's thread) before it returns its status;
    // may print through Callback.
    std::function<void(int32_t card)> OnProgram;
    // Runs after a programming call that returns 0: what the device does with its new firmware.
    std::function<void(int32_t card)> OnProgrammed;
    // Runs at the start of every call, with the call's name.
    std::function<void(const std::string &)> OnCall;
    std::atomic<TPrintfCallback> Callback{nullptr};
    TCallLog Log;

    void Fits(const std::string &path, uint32_t a) { Sets[path].insert(a); }
    int32_t Match(const char *path, uint32_t a) const;
    int32_t Program(int32_t card);
    void Print(const char *text) const;
};

class TFakeTamoFlash : public TTamoFlashLibrary, public TFakeFlashTables {
public:
    int32_t register_printf_callback(TPrintfCallback cb) override;
    int32_t GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) override;
    int32_t matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) override;
    int32_t SetFilename(const char *name) override;
    int32_t DoProgram(int32_t card) override;
    int32_t cleanup_and_reset(int32_t card) override;
};

class TFakeOrbelFlash : public TOrbelFlashLibrary, public TFakeFlashTables {
public:
    int32_t register_printf_callback_orbel(TPrintfCallback cb) override;
    int32_t GetEanOrbel(const char *driver, int32_t card, uint32_t *a, uint32_t *b) override;
    int32_t matchIniOrbel(const char *path, uint32_t a, uint32_t b) override;
    int32_t SetFilenameOrbel(const char *name) override;
    int32_t DoProgramOrbel(const char *driver, int32_t card) override;
    int32_t cleanup_and_reset_orbel(const char *driver, int32_t card) override;
};
