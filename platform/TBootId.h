// Which boot of the system this is: the kernel's boot id, a random text made anew at every start
// of the system, so that a later start can tell whether the computer was shut down meanwhile.
// VELMORA_BOOT_ID_FILE names another file to read it from, so that tests and the demo can act out
// a power cycle.
#pragma once

#include <QString>

struct TBootIdReading {
    // The id; empty when it cannot be read, and Error says why.
    QString Id;
    QString Error;
};

class TBootId {
public:
    virtual ~TBootId() = default;
    virtual TBootIdReading Read() const = 0;
};

// The system's: /proc/sys/kernel/random/boot_id, or the file VELMORA_BOOT_ID_FILE names when it
// is set and not empty.
class TSystemBootId : public TBootId {
public:
    static constexpr const char *Variable = "VELMORA_BOOT_ID_FILE";
    static constexpr const char *SystemFile = "/proc/sys/kernel/random/boot_id";
    TBootIdReading Read() const override;
};

// A boot id from the file at path: one line of at most 128 visible ASCII characters. A file that
// is not regular (a planted FIFO) is refused without waiting for a writer.
TBootIdReading ReadBootIdFile(const QString &path);
