// The two flash libraries' calls, made in the flash-library host. Each call carries exactly what
// the library gets (texts, numbers, and for the identification calls the values the caller's
// variables hold and which of them were given), and gives back what the library wrote.
#include "HostedFlashLibraries.h"

#include "TFlashHost.h"

#include <optional>
#include <string>

using namespace FlashHostProtocol;

namespace {

// A null pointer becomes no text, so the host hands the library a null pointer again. A given text
// is copied up to its first NUL, where the C string ends.
std::optional<std::string> Text(const char *text) {
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

// Sent as the same 32-bit pattern; the host casts it back, so -1 arrives as -1.
uint32_t Card(int32_t card) {
    return static_cast<uint32_t>(card);
}

TCall Make(TOperation operation, std::vector<std::optional<std::string>> texts,
           std::vector<uint32_t> numbers) {
    TCall call;
    call.Operation = operation;
    call.Texts = std::move(texts);
    call.Numbers = std::move(numbers);
    return call;
}

// Writes the values the library wrote back into the variables the caller gave.
void WriteBack(const TResult &result, std::initializer_list<uint32_t *> outs) {
    // index counts every position, null or not, so the i-th number always goes to the i-th
    // variable. A Result with fewer numbers leaves the rest as they were.
    size_t index = 0;
    for (uint32_t *out : outs) {
        if (out != nullptr && index < result.Numbers.size())
            *out = result.Numbers[index];
        ++index;
    }
}

// An absent variable sends 0. The mask tells the host to pass the library a null pointer in its
// place.
uint32_t Given(const uint32_t *value) {
    return value != nullptr ? *value : 0;
}

} // namespace

// Goes through Register and not Call, so the host object remembers the callback for a fresh host.
int32_t THostedTamoFlashLibrary::register_printf_callback(TPrintfCallback cb) {
    return Host.Register(TLibrary::Tamo, cb);
}

int32_t THostedTamoFlashLibrary::GetEan(int32_t card, uint32_t *a, uint32_t *b, uint32_t *c) {
    // With a and c given and b null, the mask is 1 | 4 = 5.
    const uint32_t given = (a ? 1u : 0u) | (b ? 2u : 0u) | (c ? 4u : 0u);
    const TResult result =
        Host.Call(Make(TOperation::GetEan, {}, {Card(card), Given(a), Given(b), Given(c), given}));
    WriteBack(result, {a, b, c});
    return result.Status;
}

int32_t THostedTamoFlashLibrary::matchIni(const char *path, uint32_t a, uint32_t b, uint32_t c) {
    return Host.Call(Make(TOperation::matchIni, {Text(path)}, {a, b, c})).Status;
}

int32_t THostedTamoFlashLibrary::SetFilename(const char *name) {
    return Host.Call(Make(TOperation::SetFilename, {Text(name)}, {})).Status;
}

int32_t THostedTamoFlashLibrary::DoProgram(int32_t card) {
    return Host.Call(Make(TOperation::DoProgram, {}, {Card(card)})).Status;
}

int32_t THostedTamoFlashLibrary::cleanup_and_reset(int32_t card) {
    return Host.Call(Make(TOperation::cleanup_and_reset, {}, {Card(card)})).Status;
}

int32_t THostedOrbelFlashLibrary::register_printf_callback_orbel(TPrintfCallback cb) {
    return Host.Register(TLibrary::Orbel, cb);
}

int32_t THostedOrbelFlashLibrary::GetEanOrbel(const char *driver, int32_t card, uint32_t *a,
                                              uint32_t *b) {
    // Only two bits here; the numbers are card, a, b and the mask, and the driver travels as the
    // text.
    const uint32_t given = (a ? 1u : 0u) | (b ? 2u : 0u);
    const TResult result = Host.Call(
        Make(TOperation::GetEanOrbel, {Text(driver)}, {Card(card), Given(a), Given(b), given}));
    WriteBack(result, {a, b});
    return result.Status;
}

int32_t THostedOrbelFlashLibrary::matchIniOrbel(const char *path, uint32_t a, uint32_t b) {
    return Host.Call(Make(TOperation::matchIniOrbel, {Text(path)}, {a, b})).Status;
}

int32_t THostedOrbelFlashLibrary::SetFilenameOrbel(const char *name) {
    return Host.Call(Make(TOperation::SetFilenameOrbel, {Text(name)}, {})).Status;
}

int32_t THostedOrbelFlashLibrary::DoProgramOrbel(const char *driver, int32_t card) {
    return Host.Call(Make(TOperation::DoProgramOrbel, {Text(driver)}, {Card(card)})).Status;
}

int32_t THostedOrbelFlashLibrary::cleanup_and_reset_orbel(const char *driver, int32_t card) {
    return Host.Call(Make(TOperation::cleanup_and_reset_orbel, {Text(driver)}, {Card(card)}))
        .Status;
}
