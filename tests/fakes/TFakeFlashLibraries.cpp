/*
 * TFakeFlashTables holds the tables and hooks that both fakes share. Each entry point calls
 * OnCall, appends name(arguments) to Log and answers through Match, Program or Identities. The
 * programming calls run Program before writing their log entry, so the entry appears only after
 * OnProgram and OnProgrammed have returned, and not at all if either throws. Print forwards text
 * to whatever callback was registered last.
 */
#include "TFakeFlashLibraries.h"

namespace {
std::string Num(int64_t value) {
    return std::to_string(value);
}
} // namespace

int32_t TFakeFlashTables::Match(const char *path, uint32_t a) const {
    // A null path is looked up under the empty-string key.
    const auto set = Sets.find(path == nullptr ? "" : path);
    // Only a decides the result; b and c are ignored. After Fits("x.ini", 5), Match("x.ini", 5) is
    // 0 and Match("x.ini", 6) is 1.
    return set != Sets.end() && set->second.count(a) != 0 ? 0 : 1;
}

// OnProgram always runs first, and OnProgrammed only when the status is 0. With ProgramStatus[3] =
// -2, Program(3) returns -2 and never calls OnProgrammed.
int32_t TFakeFlashTables::Program(int32_t card) {
    if (OnProgram)
        OnProgram(card);
    const auto found = ProgramStatus.find(card);
    const int32_t status = found == ProgramStatus.end() ? 0 : found->second;
    if (status == 0 && OnProgrammed)
        OnProgrammed(card);
    return status;
}

void TFakeFlashTables::Print(const char *text) const {
    // The atomic load lets one thread register while another prints; with no callback the text is
    // dropped.
    if (const TPrintfCallback cb = Callback.load())
        cb(text);
}

int32_t TFakeTamoFlash::register_printf_callback(TPrintfCallback cb) {
    if (OnCall)
        OnCall("register_printf_callback");
    // Only whether a callback was given is logged, never the pointer, so the logs of separate runs
    // can be compared.
    Log.Add(std::string("register_printf_callback(") + (cb ? "callback" : "NULL") + ")");
    Callback = cb;
    return 0;
}

int32_t TFakeTamoFlash::GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) {
    if (OnCall)
        OnCall("GetEan");
    Log.Add("GetEan(" + Num(card) + ")");
    const auto found = Identities.find(card);
    // An unknown card returns -1 and leaves a, b and c untouched.
    if (found == Identities.end())
        return -1;
    *a = found->second.A;
    *b = found->second.B;
    *c = found->second.C;
    return 0;
}

int32_t TFakeTamoFlash::matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) {
    if (OnCall)
        OnCall("matchIni");
    Log.Add("matchIni(" + TCallLog::Quote(path) + ", " + Num(a) + ", " + Num(b) + ", " + Num(c) +
            ")");
    return Match(path, a);
}

int32_t TFakeTamoFlash::SetFilename(const char *name) {
    if (OnCall)
        OnCall("SetFilename");
    Log.Add("SetFilename(" + TCallLog::Quote(name) + ")");
    return 0;
}

int32_t TFakeTamoFlash::DoProgram(int32_t card) {
    if (OnCall)
        OnCall("DoProgram");
    const int32_t status = Program(card);
    Log.Add("DoProgram(" + Num(card) + ")");
    return status;
}

int32_t TFakeTamoFlash::cleanup_and_reset(int32_t card) {
    if (OnCall)
        OnCall("cleanup_and_reset");
    Log.Add("cleanup_and_reset(" + Num(card) + ")");
    return 0;
}

int32_t TFakeOrbelFlash::register_printf_callback_orbel(TPrintfCallback cb) {
    if (OnCall)
        OnCall("register_printf_callback_orbel");
    Log.Add(std::string("register_printf_callback_orbel(") + (cb ? "callback" : "NULL") + ")");
    Callback = cb;
    return 0;
}

int32_t TFakeOrbelFlash::GetEanOrbel(const char *driver, int32_t card, uint32_t *a, uint32_t *b) {
    if (OnCall)
        OnCall("GetEanOrbel");
    Log.Add("GetEanOrbel(" + TCallLog::Quote(driver) + ", " + Num(card) + ")");
    // The driver appears only in the log; the identity is found by card number alone.
    const auto found = Identities.find(card);
    if (found == Identities.end())
        return -1;
    *a = found->second.A;
    *b = found->second.B;
    return 0;
}

int32_t TFakeOrbelFlash::matchIniOrbel(const char *path, uint32_t a, uint32_t b) {
    if (OnCall)
        OnCall("matchIniOrbel");
    Log.Add("matchIniOrbel(" + TCallLog::Quote(path) + ", " + Num(a) + ", " + Num(b) + ")");
    return Match(path, a);
}

int32_t TFakeOrbelFlash::SetFilenameOrbel(const char *name) {
    if (OnCall)
        OnCall("SetFilenameOrbel");
    Log.Add("SetFilenameOrbel(" + TCallLog::Quote(name) + ")");
    return 0;
}

int32_t TFakeOrbelFlash::DoProgramOrbel(const char *driver, int32_t card) {
    if (OnCall)
        OnCall("DoProgramOrbel");
    const int32_t status = Program(card);
    Log.Add("DoProgramOrbel(" + TCallLog::Quote(driver) + ", " + Num(card) + ")");
    return status;
}

int32_t TFakeOrbelFlash::cleanup_and_reset_orbel(const char *driver, int32_t card) {
    if (OnCall)
        OnCall("cleanup_and_reset_orbel");
    Log.Add("cleanup_and_reset_orbel(" + TCallLog::Quote(driver) + ", " + Num(card) + ")");
    return 0;
}
