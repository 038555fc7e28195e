// Records a device's new firmware in the bench file, so that a later refresh and a later start
// of the program show it.
#pragma once

#include "Bench.h"

#include <cstdint>
#include <string>

namespace Sim {

// Finds the first device of the platform (tamo or not) with the card number, replaces the
// firmware= line of its section (or adds one after the section's last key) and leaves every
// other line, comment and line ending as it was. The file is replaced atomically: a reader
// sees either the old bench or the new one. Returns an empty text on success, else the reason.
std::string WriteBenchFirmware(const std::string &path, bool tamo, uint32_t card,
                               const TFirmwareVersion &firmware);

// The same edit on the bench text alone; false when the device is not in it.
bool SetFirmwareLine(std::string &text, bool tamo, uint32_t card, const TFirmwareVersion &firmware);

} // namespace Sim
