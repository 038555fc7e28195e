// What the package offers a device, as its row in the device list shows it: the folder of the
// set that fits it and the version that set holds for it. The window and the command-line
// companion both build their rows with it.
#pragma once

#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"
#include "VersionNumber.h"

#include <QString>

#include <cstdint>
#include <string>

struct TOfferedFirmware {
    // A FirmwareDirectory token: "currentdir", "morbel", "pcie", "dune", "dunev2" or "unknown".
    std::string SetFolder;
    // The "New firmware version" text (empty when the set holds no version for the device), and
    // the same as numbers.
    TOfferedVersion Version;
    // Why the package offers nothing, when a flash library crashed or hung meanwhile (the call
    // and the cause); empty otherwise.
    QString Problem;
};

// driver is the row's driver token, handed to the libraries as 8-bit text; card its card
// number; low and high the halves of the product number read for its channel. The set is
// looked up in the package that is the current directory. Throws TImageReadError when an image
// of the set cannot be read.
TOfferedFirmware OfferedFirmware(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                                 const QString &driver, int32_t card, uint32_t low, uint32_t high);

// OfferedFirmware for a row of the device list; device names it as the list shows it ("name,
// serial N"). A flash library that crashes or hangs meanwhile (TFlashHostFault) costs the row its
// offer only: it shows no new firmware, and one warning line names the device and the cause.
TOfferedFirmware ListedOffer(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                             const QString &driver, int32_t card, uint32_t low, uint32_t high,
                             const QString &device);
