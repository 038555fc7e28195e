#include "OfferedFirmware.h"

#include "AnsiText.h"
#include "FirmwareDirectory.h"
#include "FirmwareVersion.h"

TOfferedFirmware OfferedFirmware(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                                 const QString &driver, int32_t card, uint32_t low, uint32_t high) {
    TOfferedFirmware offer;
    offer.SetFolder =
        GetFirmwareDirectory(tamo, orbel, AnsiText::Encode(driver).toStdString(), card);
    offer.Version = GetOfferedFirmwareVersion(offer.SetFolder, low, high);
    return offer;
}
