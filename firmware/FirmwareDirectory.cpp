#include "FirmwareDirectory.h"

#include "PackageLayout.h"
#include "SafeText.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace {

// The "qcany" test is case-sensitive over exactly five characters, so a shorter token never
// qualifies and "qcanyr" does.
bool IsQcanyFamily(const std::string &driver) {
    constexpr std::string_view Prefix = "qcany";
    return driver.size() >= Prefix.size() && driver.compare(0, Prefix.size(), Prefix) == 0;
}

// Whether the set file a match path names is there but is no regular file (a pipe, a device or a
// folder, or a link to one). The library would wait on a pipe until its call's time ran out, so
// such a file is passed over before the call, and named once.
bool PlantedSetFile(const char *match) {
    std::string path(match);
    std::replace(path.begin(), path.end(), '\\', '/');
    struct stat seen {};
    if (::stat(path.c_str(), &seen) != 0 || S_ISREG(seen.st_mode))
        return false;
    static std::mutex NamedLock;
    static std::set<std::string> Named;
    const std::lock_guard lock(NamedLock);
    if (Named.insert(path).second)
        qWarning("%s", qUtf8Printable(SafeText::Escaped(
                           QCoreApplication::translate(
                               "FirmwareDirectory", "The set file %1 is not a regular file; it is "
                                                    "skipped.")
                               .arg(QString::fromLocal8Bit(path)))));
    return true;
}

// The library's answer whether the set file fits; a planted one fits nothing.
template <typename TMatch> bool Matches(const char *match, TMatch &&call) {
    return !PlantedSetFile(match) && call(match) == 0;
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
        const auto orbelMatch = [&](const char *match) { return orbel.matchIniOrbel(match, a, b); };
        if (Matches(RootOrbelMatch, orbelMatch))
            return std::string(CurrentDir);
        if (Matches(MorbelMatch, orbelMatch))
            return std::string(Morbel);
    } else if (driver == "qcanl") {
        uint32_t a = 0, b = 0, c = 0;
        tamo.GetEan(card, &a, &b, &c);
        const auto tamoMatch = [&](const char *match) { return tamo.matchIni(match, a, b, c); };
        if (Matches(RootTamoMatch, tamoMatch))
            return std::string(CurrentDir);
        if (Matches(DuneMatch, tamoMatch))
            return std::string(Dune);
        if (Matches(DuneV2Match, tamoMatch))
            return std::string(DuneV2);
    } else if (driver == "qcanf") {
        // A "qcanf" set is never looked for in morbel.
        uint32_t a = 0, b = 0;
        orbel.GetEanOrbel(driver.c_str(), card, &a, &b);
        const auto orbelMatch = [&](const char *match) { return orbel.matchIniOrbel(match, a, b); };
        if (Matches(RootOrbelMatch, orbelMatch))
            return std::string(CurrentDir);
        if (Matches(PcieMatch, orbelMatch))
            return std::string(Pcie);
    }
    return std::string(Unknown);
}
