// The flash library stand-in of the "qcanl" platform. Every call is traced.
#include "tamo_flash.h"

#include "FlashLibrary.h"
#include "SimStatus.h"
#include "Trace.h"

namespace {
// A single library for this platform, shared by every call, holds the selected set and the
// callback across calls.
Sim::TFlashLibrary &Library() {
    static Sim::TFlashLibrary library(Sim::TFlashPlatform::Tamo);
    return library;
}
} // namespace

extern "C" {

int32_t VELMORA_CALL register_printf_callback(TPrintfCallback cb) {
    Library().RegisterCallback(cb);
    Sim::TTraceCall("register_printf_callback").ArgCallback(cb != nullptr).Result(0).Write();
    return Sim::StatusOk;
}

// c receives the device's hardware revision. All three outputs are checked before the lookup.
int32_t VELMORA_CALL GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) {
    Sim::TTraceCall trace("GetEan");
    trace.Arg(card);
    if (a == nullptr || b == nullptr || c == nullptr) {
        trace.Result(Sim::StatusBadArgument).Write();
        return Sim::StatusBadArgument;
    }
    const auto device = Library().FindDevice(card);
    if (!device) {
        trace.Result(Sim::StatusUnknownCard).Write();
        return Sim::StatusUnknownCard;
    }
    Sim::TFlashLibrary::Fail(device->IdentifyFault);
    *a = device->EanLow;
    *b = device->EanHigh;
    *c = device->HwRevision;
    trace.Result(Sim::StatusOk).Out("a", *a).Out("b", *b).Out("c", *c).Write();
    return Sim::StatusOk;
}

// c is passed as the revision, so a set's HwRevisions list is checked. b is only traced.
int32_t VELMORA_CALL matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) {
    const int32_t status = Library().Match(path, a, c);
    Sim::TTraceCall("matchIni").Arg(path).Arg(a).Arg(b).Arg(c).Result(status).Write();
    return status;
}

int32_t VELMORA_CALL SetFilename(const char *name) {
    const int32_t status = Library().SelectSet(name);
    Sim::TTraceCall("SetFilename").Arg(name).Result(status).Write();
    return status;
}

// The trace is written after Program returns, so a hang leaves no DoProgram line.
int32_t VELMORA_CALL DoProgram(int32_t card) {
    const int32_t status = Library().Program(card);
    Sim::TTraceCall("DoProgram").Arg(card).Result(status).Write();
    return status;
}

// Succeeds for any attached card, doing nothing beyond the printed message.
int32_t VELMORA_CALL cleanup_and_reset(int32_t card) {
    const int32_t status = Library().Reset(card);
    Sim::TTraceCall("cleanup_and_reset").Arg(card).Result(status).Write();
    return status;
}
}
