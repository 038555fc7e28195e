/*
 * Builds a device row's offer in two steps: the set folder that GetFirmwareDirectory picks for the
 * driver token (passed as 8-bit text) and card number, then the version that folder's set holds
 * for the two product halves. ListedOffer wraps that build so that a flash-host fault gives a row
 * with folder "unknown", no version and the translated cause, and one warning line. Any other
 * exception, such as TImageReadError, passes through to the caller.
 */
#include "OfferedFirmware.h"

#include "AnsiText.h"
#include "FirmwareDirectory.h"
#include "FirmwareVersion.h"
#include "TFlashHostFault.h"
#include "TranslatedText.h"

#include <QtGlobal>

TOfferedFirmware OfferedFirmware(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                                 const QString &driver, int32_t card, uint32_t low, uint32_t high) {
    TOfferedFirmware offer;
    offer.SetFolder =
        GetFirmwareDirectory(tamo, orbel, AnsiText::Encode(driver).toStdString(), card);
    // The version lookup takes the folder found just above, so the folder must be set first.
    offer.Version = GetOfferedFirmwareVersion(offer.SetFolder, low, high);
    return offer;
}

TOfferedFirmware ListedOffer(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                             const QString &driver, int32_t card, uint32_t low, uint32_t high,
                             const QString &device) {
    try {
        return OfferedFirmware(tamo, orbel, driver, card, low, high);
    } catch (const TFlashHostFault &fault) {
        const QString problem = TranslatedText(fault.Text);
        qWarning("%s", qUtf8Printable(
                           QStringLiteral("While %1 was identified, %2: the list offers it no new "
                                          "firmware.")
                               .arg(device, problem)));
        // Fields in declaration order: SetFolder, then an empty Version (no text, no number), then
        // Problem.
        return {"unknown", {}, problem};
    }
}
