// The check after a power cycle. A PCIe card takes its new firmware only once the computer has
// been shut down, so a run that leaves a device waiting for that records the system's boot id in
// its report and leaves a mark beside the journals:
//   <state folder>/velmora-firmware-update/power-cycle-<report name>.pending
// At a later start of either front-end in a new boot, each such device is looked for in the
// device list and its verdict completes the run's report; the mark then goes. In the same boot,
// the front-end says once that the shutdown is still needed.
#pragma once

#include "RunRecord.h"
#include "RunReport.h"
#include "TBootId.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The device was programmed from the "pcie" set and its programming call succeeded: its new
// firmware starts after a power cycle.
bool AwaitsPowerCycle(const TDeviceRecord &device);
bool AwaitsPowerCycle(const TRunRecord &record);

// A device's part and the run's part of the report for the power cycle (docs/report.md).
QJsonValue PowerCycleJson(const TRunRecord &record);

// Leaves the mark for the run whose report is report, made in boot bootId. Returns why it
// failed, or an empty text.
QString MarkPowerCyclePending(const QString &stateFolder, const TReportFiles &report,
                              const QString &bootId);

enum class TPowerCycleVerdict { Updated, StillOld, NotFound };

struct TPowerCycleDevice {
    QString Name;
    QString Serial;
    QString Offered;
    // What the list shows it runs now; empty when it is not attached.
    QString After;
    TPowerCycleVerdict Verdict = TPowerCycleVerdict::NotFound;
};
// "updated after the power cycle", "still at X after the power cycle (Y offered)", "not found
// after the power cycle".
QString PowerCycleVerdictWords(const TPowerCycleDevice &device);
QString PowerCycleVerdictKey(TPowerCycleVerdict verdict);

struct TPowerCycleCheck {
    enum class TState {
        Closed,           // a new boot: each device has its verdict, written into the report
        StillNeeded,      // the same boot: the shutdown is still to come (said once)
        BootUnknown,      // this boot's id cannot be read: the check waits
        ListUnread,       // the device list cannot be read: the check waits
        ReportGone,       // the report is gone, or names no card to check: the mark went
        ReportUnreadable, // the report cannot be read now (a link, a FIFO...): the check waits
        Unreadable,       // the mark is none of ours: moved aside
    };
    TState State = TState::Closed;
    QString Mark;
    // The run's report (the JSON file) and when the run started.
    QString Report;
    QDateTime Started;
    std::vector<TPowerCycleDevice> Devices;
    // Closed: why the report could not be completed (the mark is kept, the next start tries
    // again), or empty; otherwise why the check could not be made. Unreadable: where the mark
    // was moved aside to is in MovedTo.
    QString Error;
    QString MovedTo;
};

// The marks of this machine in stateFolder, checked against the boot id that boot reads now;
// readList reads the attached devices, asked at most once and only when a mark of an earlier boot
// is there (none: the list cannot be read). now is the time written with the verdicts.
std::vector<TPowerCycleCheck>
CheckPowerCycles(const QString &stateFolder, const QString &reportFolder, const TBootId &boot,
                 const std::function<std::optional<std::vector<TListedDevice>>()> &readList,
                 const QDateTime &now);

class TCanLibrary;
// The attached devices as the device list shows them, read through the CAN library; none when
// the library fails.
std::optional<std::vector<TListedDevice>> ReadAttachedDevices(TCanLibrary &can);

// What to tell the user: a paragraph per check. Empty when there is nothing to say.
QString PowerCycleMessage(const std::vector<TPowerCycleCheck> &checks);
// Every check closed with every device updated: nothing went wrong.
bool PowerCyclesAllUpdated(const std::vector<TPowerCycleCheck> &checks);
