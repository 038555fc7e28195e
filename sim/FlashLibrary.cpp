/*
 * Simulates one device flash library for one platform. Program copies the selected set's path
 * under SetMutex and looks the card up in the cached bench. It then takes the first fitting image
 * from the set's folder and prints erase, write and verify progress while sleeping the device's
 * programming time in twelve steps. Last, it records the image's version in the bench file, unless
 * the device keeps its firmware. Match and SelectSet read ini paths with backslashes turned into
 * slashes. Fail turns a fault set on the bench into a real crash, abort or hang. Print traces each
 * line and sends it on only while a callback is registered.
 */
#include "FlashLibrary.h"

#include "BenchWriteBack.h"
#include "FirmwareImage.h"
#include "FlashSetIni.h"
#include "SimEnvironment.h"
#include "SimStatus.h"
#include "Trace.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Sim {
namespace {

// Gives "0x" and eight uppercase hex digits: 255 becomes "0x000000FF". The 16-byte buffer holds
// those 10 characters and the terminator.
std::string Hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

// Programming is spread over these steps: erasing, ten pieces of writing, verifying.
constexpr int32_t ProgramSteps = 12;

} // namespace

// The shared_ptr keeps this bench snapshot alive during the lookup, even if the cache moves on.
// The device is returned by value, so the caller's copy stays valid after a reload. The platform
// picks whether the lookup is made among Tamo or other devices.
std::optional<TBenchDevice> TFlashLibrary::FindDevice(int32_t card) const {
    // A faulty bench attaches nothing; the CAN library has reported it.
    const std::shared_ptr<const TLoadedBench> bench = Cache.Current();
    const TBenchDevice *device =
        bench->Find(Platform == TFlashPlatform::Tamo, static_cast<uint32_t>(card));
    if (device == nullptr)
        return std::nullopt;
    return *device;
}

// Returns StatusBadArgument for a null path and for an ini file that cannot be read. A readable
// file that does not fit returns StatusNoFit (1), which is not an error code.
int32_t TFlashLibrary::Match(const char *path, uint32_t product,
                             std::optional<uint32_t> hwRevision) const {
    if (path == nullptr)
        return StatusBadArgument;
    const auto fit = ReadSetFit(LocalMatchPath(path));
    if (!fit)
        return StatusBadArgument;
    return fit->Fits(product, hwRevision) ? StatusOk : StatusNoFit;
}

// The name is made absolute against the current directory now, so Program later finds the set's
// folder from the stored path alone. A null or empty name, or one that is not a regular file,
// still replaces the selection with an empty string. After such a failed call, Program answers
// StatusNoSetSelected.
int32_t TFlashLibrary::SelectSet(const char *name) {
    namespace fs = std::filesystem;
    std::string selected;
    int32_t status = StatusBadArgument;
    if (name != nullptr && *name != '\0') {
        std::error_code error;
        const fs::path path = fs::absolute(fs::path(LocalMatchPath(name)), error);
        if (!error && fs::is_regular_file(path, error)) {
            selected = path.string();
            status = StatusOk;
        }
    }
    // The lock covers only the store. The filesystem checks above run outside it.
    std::lock_guard lock(SetMutex);
    SelectedSet = selected;
    return status;
}

// The steps run in a fixed order: check the selection, find the device, find the image, then the
// timed phases, then the bench write. A failure at any step returns at once with its own status.
int32_t TFlashLibrary::Program(int32_t card) {
    const std::string cardText = "card " + std::to_string(card);
    std::string set;
    {
        std::lock_guard lock(SetMutex);
        set = SelectedSet;
    }
    if (set.empty()) {
        Print("No firmware set selected for " + cardText + "\n");
        return StatusNoSetSelected;
    }
    const auto device = FindDevice(card);
    if (!device) {
        Print("Cannot program " + cardText + ": it is not attached\n");
        return StatusUnknownCard;
    }
    // Images are searched in the folder that holds the selected ini file, not in the current
    // directory.
    const std::string folder = std::filesystem::path(set).parent_path().string();
    const auto image = FindFirmwareImage(folder, device->EanLow, device->EanHigh);
    if (!image) {
        Print("No firmware image in " + folder + " fits " + cardText + " (product " +
              Hex32(device->EanLow) + ":" + Hex32(device->EanHigh) + ")\n");
        return StatusNoImage;
    }

    // One step is a twelfth of ProgramMs. Erasing takes one step, writing ten, and verifying the
    // rest. For example, 3005 ms gives steps of 250 ms and a verify of 3005 - 250*11 = 255 ms.
    const int32_t step = device->ProgramMs / ProgramSteps;
    Print("Programming " + cardText + " from " + image->FileName + "\n");
    // Prints one line of 'x' repeated LongLineBytes times.
    if (device->LongLineBytes > 0)
        Print(std::string(size_t(device->LongLineBytes), 'x') + "\n");
    // StrayOutput bypasses the callback and the trace.
    if (!device->StrayOutput.empty()) {
        // Through stdio, as a library's own printf goes, and straight to the descriptor.
        std::fputs(device->StrayOutput.c_str(), stdout);
        [[maybe_unused]] const ssize_t written =
            ::write(STDERR_FILENO, device->StrayOutput.data(), device->StrayOutput.size());
    }
    Print("Erasing flash...");
    // Fail may end the process or never return, so a faulty device stops after "Erasing flash..."
    // and before any status.
    Fail(device->ProgramFault);
    Pause(step);
    // A non-zero ProgramStatus fails the run after erasing, and that status is returned exactly as
    // the bench gives it.
    if (device->ProgramStatus != StatusOk) {
        Print(" failed\n");
        Print("Programming " + cardText + " failed with status " +
              std::to_string(device->ProgramStatus) + "\n");
        return device->ProgramStatus;
    }
    Print(" done\n");
    // The pauses are differences of cumulative times, so together they last exactly ten steps.
    // With steps of 250 ms and 3 updates, the cumulative times are 833, 1666 and 2500, and the
    // pauses 833, 833 and 834. The int64_t product keeps step*10*block from overflowing.
    if (device->ProgressUpdates > 0) {
        // As some devices' libraries print it: the same line written over and over.
        const int32_t updates = device->ProgressUpdates;
        const std::string total = "/" + std::to_string(updates);
        for (int32_t block = 1; block <= updates; ++block) {
            Pause(static_cast<int32_t>(int64_t{step} * (ProgramSteps - 2) * block / updates -
                                       int64_t{step} * (ProgramSteps - 2) * (block - 1) / updates));
            Print("\rWriting block " + std::to_string(block) + total);
        }
        Print("\r\n");
    } else {
        Print("Writing");
        // Ten pauses of one step, each followed by 10%, 20% and so on up to 100%. Only 100% ends
        // the line.
        for (int percent = 10; percent <= 100; percent += 10) {
            Pause(step);
            Print(" " + std::to_string(percent) + "%" + (percent == 100 ? "\n" : ""));
        }
    }
    Print("Verifying...");
    // The remainder, after one erase step and ten write steps, absorbs the rounding of the
    // division.
    Pause(device->ProgramMs - step * (ProgramSteps - 1));
    Print(" ok\n");

    // A device that keeps its firmware says nothing of it: the library believes it took.
    const std::string fault =
        device->KeepsFirmware
            ? std::string()
            : WriteBenchFirmware(PathFromEnvironment(BenchVariable),
                                 Platform == TFlashPlatform::Tamo, device->Card, image->Version);
    // The run has already printed " ok" for verifying, but the call still fails with
    // StatusBenchNotUpdated.
    if (!fault.empty()) {
        Print("The new firmware of " + cardText + " was not recorded: " + fault + "\n");
        return StatusBenchNotUpdated;
    }
    Print("Card " + std::to_string(card) + " now runs firmware " + image->Version.Text() + "\n");
    // LastPiece is printed as it stands, after the success line. It is not given a newline.
    if (!device->LastPiece.empty())
        Print(device->LastPiece);
    return StatusOk;
}

// Only checks that the card is attached. Nothing on the bench changes.
int32_t TFlashLibrary::Reset(int32_t card) {
    if (!FindDevice(card)) {
        Print("Cannot restart card " + std::to_string(card) + ": it is not attached\n");
        return StatusUnknownCard;
    }
    Print("Restarting card " + std::to_string(card) + "\n");
    return StatusOk;
}

// The callback is loaded once, so the trace and the call use the same pointer. With no callback,
// the text is not traced either.
void TFlashLibrary::Print(const std::string &text) const {
    const TPrintfCallback cb = Callback.load();
    if (cb == nullptr)
        return;
    TTraceCall("printf").Arg(text.c_str()).Write();
    cb(text.c_str());
}

// Only None returns. The other cases end the process or block forever.
void TFlashLibrary::Fail(TBenchDevice::TProgramFault fault) {
    using TFault = TBenchDevice::TProgramFault;
    switch (fault) {
    case TFault::None:
        return;
    case TFault::Crash:
        // What a stray pointer in closed code does. The default action, so that a sanitizer's
        // handler in the process (the test builds) reports no crash of its own instead.
        std::signal(SIGSEGV, SIG_DFL);
        std::raise(SIGSEGV);
        // Reached only if raise returns. The exit status is 128 plus the signal number, as a shell
        // reports death by that signal.
        std::_Exit(128 + SIGSEGV);
    case TFault::Abort:
        std::abort();
    case TFault::Hang:
        // Never returns and never prints again, as a library waiting for a device that is gone.
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

// Zero or negative times do not sleep. A ProgramMs below 12 gives a step of 0, so erasing and
// writing pass at once.
void TFlashLibrary::Pause(int32_t ms) const {
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace Sim
