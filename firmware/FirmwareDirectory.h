// Which folder of the firmware package holds the set that fits a device.
#pragma once

#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <cstdint>
#include <string>

// Answers the FirmwareDirectory token ("currentdir", "morbel", "pcie", "dune", "dunev2" or
// "unknown") for a device row's driver token and card number. The device is identified by its
// platform's library and the package's sets are tried in a fixed order; the first set whose ini
// the library matches wins. Every match path is relative to the current directory.
//   - a driver whose first five characters are "qcany" (so "qcany" and "qcanyr"): the root's
//     orbelflash.ini, then morbel's;
//   - "qcanl": the root's tamoflash.ini, then dune's, then dunev2's;
//   - "qcanf": the root's orbelflash.ini, then pcie's.
// Anything else, or no match, gives "unknown". Nothing the libraries return is treated as an
// error: a device they cannot identify simply fits no set. A set file that is there but is not a
// regular file is never handed to a library: it fits nothing, and a warning names it once.
std::string GetFirmwareDirectory(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                                 const std::string &driver, int32_t card);
