// The flash library stand-in of the "qcany", "qcanyr" and "qcanf" platform: every device whose
// driver is not of the "qcanl" platform. The driver argument is traced; the card names the
// device. Every call is traced.
#include "orbel_flash.h"

#include "FlashLibrary.h"
#include "SimStatus.h"
#include "Trace.h"

#include <optional>

namespace {
// A single library for this platform, shared by every call, holds the selected set and the
// callback across calls.
Sim::TFlashLibrary &Library() {
    static Sim::TFlashLibrary library(Sim::TFlashPlatform::Orbel);
    return library;
}
} // namespace

extern "C" {

// A null cb is stored too, which makes later Print calls silent.
int32_t VELMORA_CALL register_printf_callback_orbel(TPrintfCallback cb) {
    Library().RegisterCallback(cb);
    Sim::TTraceCall("register_printf_callback_orbel").ArgCallback(cb != nullptr).Result(0).Write();
    return Sim::StatusOk;
}

// driver is only traced. If Fail crashes or hangs, the outputs are never written, and neither is
// this call's trace line.
int32_t VELMORA_CALL GetEanOrbel(const char *driver, int32_t card, uint32_t *a, uint32_t *b) {
    Sim::TTraceCall trace("GetEanOrbel");
    trace.Arg(driver).Arg(card);
    // Both outputs are checked before the device lookup, so null pointers give StatusBadArgument
    // even for an unknown card.
    if (a == nullptr || b == nullptr) {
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
    trace.Result(Sim::StatusOk).Out("a", *a).Out("b", *b).Write();
    return Sim::StatusOk;
}

// No revision is passed, so the set's HwRevisions are never checked here. b is only traced.
int32_t VELMORA_CALL matchIniOrbel(const char *path, uint32_t a, uint32_t b) {
    const int32_t status = Library().Match(path, a, std::nullopt);
    Sim::TTraceCall("matchIniOrbel").Arg(path).Arg(a).Arg(b).Result(status).Write();
    return status;
}

int32_t VELMORA_CALL SetFilenameOrbel(const char *name) {
    const int32_t status = Library().SelectSet(name);
    Sim::TTraceCall("SetFilenameOrbel").Arg(name).Result(status).Write();
    return status;
}

// The trace is written after Program returns, so a run that hangs or crashes leaves no
// DoProgramOrbel line.
int32_t VELMORA_CALL DoProgramOrbel(const char *driver, int32_t card) {
    const int32_t status = Library().Program(card);
    Sim::TTraceCall("DoProgramOrbel").Arg(driver).Arg(card).Result(status).Write();
    return status;
}

int32_t VELMORA_CALL cleanup_and_reset_orbel(const char *driver, int32_t card) {
    const int32_t status = Library().Reset(card);
    Sim::TTraceCall("cleanup_and_reset_orbel").Arg(driver).Arg(card).Result(status).Write();
    return status;
}
}
