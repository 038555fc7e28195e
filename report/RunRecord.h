// The record of one programming run: each checked device, what the run did with it, what the
// closing refresh found, and the run's log. The run report (RunReport.h) writes it out and the
// summary (RunSummary.h) puts it into the log.
#pragma once

#include "RunFacts.h"
#include "SealRecord.h"

#include "RunPlan.h"
#include "VersionNumber.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Where a checked device ended, as the closing refresh shows it.
enum class TDeviceResult {
    Updated,           // programmed; now runs the version the package offered
    UpdatedOther,      // programmed; runs a new version, but not the one offered
    DidNotTake,        // programmed, reported success, still runs the old version
    AfterPowerCycle,   // programmed from a "pcie" set, still the old version until power-off
    VersionUnreadable, // programmed; its firmware version cannot be read (the list shows 0.0.0)
    NotProgrammed,     // not programmed: an earlier device failed the run, or it was stopped
    NoFirmware,        // no set of the package fits it
    Failed,            // its programming failed (the library's status) or an error ended it
    NotFound,          // not in the list after the restart
    NotVerified,       // the list could not be read after the run
    Skipped,           // left out of the run on purpose (TDeviceRecord::Skip says why)
    Interrupted,       // its programming call was going on when the program ended
    TimedOut,          // its programming call sent nothing for the device timeout; state unknown
    CutOff,            // programmed; the program ended before the closing refresh could check it
    NotReached,        // in the run's plan; the program ended before the run reached it
};

// Why a listed device was left out of an update of every device. None of these fails a run.
enum class TSkipReason {
    UpToDate,          // it runs the version the package offers
    OlderOffered,      // the package offers an older version than it runs
    NoFirmware,        // the list offers it no version from this package
    VersionUnreadable, // its firmware version cannot be read, so nothing tells newer from older
    Excluded,          // the operator excluded its serial number
};

struct TDeviceRecord {
    // As the list showed it when the run took it.
    int Row = -1;
    QString Name;
    QString Serial;
    int32_t Card = 0;
    int32_t Channel = 0;
    QString Driver;
    QString Before;
    TOfferedVersion Offered;
    // What the plan said of the change where it was no plain update.
    TPlanRemark Remark = TPlanRemark::None;

    // What the run did.
    QString SetFolder; // the FirmwareDirectory token of the selected set; empty: none selected
    bool NoFirmware = false;
    bool SkippedAfterFailure = false;
    bool Stopped = false;    // a signal asked the run to stop before it
    bool Programmed = false; // a programming call was made and returned
    int32_t Status = 0;      // its status, once Programmed
    // A programming call was made and never returned (a crash, a hang, a failed worker): there
    // is no status, and Error says why.
    bool NoReturn = false;
    // Why it failed: the error that ended its step, why its programming call never returned, or,
    // for a nonzero status, the library's last line of output before it.
    QString Error;
    bool TimedOut = false; // its programming call was given up as hung
    bool Restarted = false;
    // Left out of the run, and why; the run never took it.
    std::optional<TSkipReason> Skip;

    // What the closing refresh found.
    bool Found = false;
    QString After;
    TDeviceResult Result = TDeviceResult::NotVerified;

    // When the run took it, and when its programming call returned or its step ended otherwise;
    // invalid for a device the run never took.
    QDateTime Started;
    QDateTime Ended;

    friend bool operator==(const TDeviceRecord &, const TDeviceRecord &) = default;
};

// An interrupted run that a later run takes up again: when it started and its saved JSON report's
// file name in the report folder.
struct TResumedRun {
    QDateTime Started;
    QString File;

    friend bool operator==(const TResumedRun &, const TResumedRun &) = default;
};

struct TRunRecord {
    QDateTime Started;
    QDateTime Ended;
    // The package folder: the current directory when the run started.
    QString Package;
    // The package's seal as it was checked before the run; unsealed by default.
    TSealRecord Seal;
    // The outcome the status text showed; none when an error ended the run before it.
    bool OutcomeShown = false;
    bool Success = false;
    bool NeedsPowerCycle = false;
    // Where a device awaits a power cycle (AwaitsPowerCycle): the system's boot id when the run
    // ended, or why it could not be read, so that a later start can tell a new boot.
    QString BootId;
    QString BootIdError;
    // The closing refresh read the device list.
    bool ListRead = false;
    // The program ended during the run (its journal was found by a later start).
    bool Interrupted = false;
    // The interrupted run this one programs again the devices of; none for any other run.
    std::optional<TResumedRun> Resumes;
    std::vector<TDeviceRecord> Devices;
    // Every line the run wrote into the log, as the log held it, carriage returns included.
    QStringList Log;
    // Where it ran (RunFacts.h): the host's name, the machine's anonymous identifier, the
    // program's version, and the package folder's size when it could be read.
    QString Host;
    QString Machine;
    QString ProgramVersion;
    std::optional<TPackageSize> PackageSize;
};

// A device of the list the closing refresh read.
struct TListedDevice {
    QString Name;
    QString Serial;
    int32_t Card = 0;
    int32_t Channel = 0;
    QString Firmware;
};
