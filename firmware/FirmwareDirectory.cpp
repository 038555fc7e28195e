#include "FirmwareDirectory.h"

#include "PackageLayout.h"

#include <string_view>

namespace {

// The "qcany" test is case-sensitive over exactly five characters, so a shorter token never
// qualifies and "qcanyr" does.
bool IsQcanyFamily(const std::string &driver) {
    constexpr std::string_view Prefix = "qcany";
    return driver.size() >= Prefix.size() && driver.compare(0, Prefix.size(), Prefix) == 0;
}

} // namespace

std::string GetFirmwareDirectory(TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel,
                                 const std::string &driver, int32_t card) {
    using namespace PackageLayout;

    if (IsQcanyFamily(driver)) {
        // Fresh values for every identification: a library that writes nothing leaves zeros,
        // never another device's identity. The result of GetEanOrbel is not examined.
        uint32_t a = 0, b = 0;
        orbel.GetEanOrbel(driver.c_str(), card, &a, &b);
        if (orbel.matchIniOrbel(RootOrbelMatch, a, b) == 0)
            return std::string(CurrentDir);
        if (orbel.matchIniOrbel(MorbelMatch, a, b) == 0)
            return std::string(Morbel);
    } else if (driver == "qcanl") {
        uint32_t a = 0, b = 0, c = 0;
        tamo.GetEan(card, &a, &b, &c);
        if (tamo.matchIni(RootTamoMatch, a, b, c) == 0)
            return std::string(CurrentDir);
        if (tamo.matchIni(DuneMatch, a, b, c) == 0)
            return std::string(Dune);
        if (tamo.matchIni(DuneV2Match, a, b, c) == 0)
            return std::string(DuneV2);
    } else if (driver == "qcanf") {
        // A "qcanf" set is never looked for in morbel.
        uint32_t a = 0, b = 0;
        orbel.GetEanOrbel(driver.c_str(), card, &a, &b);
        if (orbel.matchIniOrbel(RootOrbelMatch, a, b) == 0)
            return std::string(CurrentDir);
        if (orbel.matchIniOrbel(PcieMatch, a, b) == 0)
            return std::string(Pcie);
    }
    return std::string(Unknown);
}
