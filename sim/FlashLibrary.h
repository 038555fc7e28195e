// What the two flash stand-ins share: finding a device of their platform on the bench, matching
// sets, the selected set, programming with progress printed through the registered callback,
// and writing the new firmware back into the bench.
#pragma once

#include "BenchCache.h"
#include "PrintfCallback.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace Sim {

enum class TFlashPlatform { Tamo, Orbel };

class TFlashLibrary {
public:
    explicit TFlashLibrary(TFlashPlatform platform) : Platform(platform) {}

    void RegisterCallback(TPrintfCallback cb) { Callback.store(cb); }

    // The device of this library's platform with the card number, as the bench holds it now.
    std::optional<TBenchDevice> FindDevice(int32_t card) const;

    // 0 when the set's ini file (a backslash-separated path relative to the current directory)
    // fits the product and, when given, the hardware revision.
    int32_t Match(const char *path, uint32_t product, std::optional<uint32_t> hwRevision) const;

    // Selects the set whose ini file is named in the current directory.
    int32_t SelectSet(const char *name);

    // Programs the device from the fitting image of the selected set's folder. Blocks for the
    // device's programming time, printing progress meanwhile.
    int32_t Program(int32_t card);

    int32_t Reset(int32_t card);

    // A fault of the bench's program_fault or identify_fault: a crash, an abort or a hang;
    // nothing for none.
    static void Fail(TBenchDevice::TProgramFault fault);

private:
    // Traces the text and sends it through the callback, if one is registered.
    void Print(const std::string &text) const;
    void Pause(int32_t ms) const;

    const TFlashPlatform Platform;
    mutable TBenchCache Cache;
    std::atomic<TPrintfCallback> Callback{nullptr};
    mutable std::mutex SetMutex;
    std::string SelectedSet; // absolute path of the selected set's ini file
};

} // namespace Sim
