// A firmware set's ini file as the flash libraries read it: its [default] section names the
// products the set fits (Products=, EAN low halves in hexadecimal) and, for the tamo platform,
// the hardware revisions (HwRevisions=, decimal). Section and key names match in either case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Sim {

struct TSetFit {
    std::vector<uint32_t> Products;
    std::optional<std::vector<uint32_t>> HwRevisions; // absent: every revision fits

    // hwRevision is checked only when given (the tamo platform).
    bool Fits(uint32_t product, std::optional<uint32_t> hwRevision) const;
};

// The set's fit, or nothing when the file cannot be read. Entries that do not read as numbers
// are skipped.
std::optional<TSetFit> ReadSetFit(const std::string &path);

// A match path as the program passes it ("dune\\tamoflash.ini") as a path of this system.
std::string LocalMatchPath(const char *path);

} // namespace Sim
