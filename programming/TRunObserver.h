// What a programming run tells whoever keeps its record (the run report), step by step. Every
// call comes on the UI thread, in the order the run takes its steps; the device calls between
// DeviceStarted and the next device are about that device. The bodies here do nothing, so an
// observer takes only the steps it needs. An observer must not throw. The record changes what
// the run does in one place only: its verification of the closing refresh decides, with the
// run's own steps, whether the run succeeded.
// TRunObserverList hands every step to several observers: a new step is forwarded there too.
#pragma once

#include <QString>

#include <cstdint>
#include <string_view>

class TRunObserver {
public:
    virtual ~TRunObserver() = default;

    // Before anything else of the run.
    virtual void RunStarted() {}
    // The programming pass takes the checked row (an index into the view's rows).
    virtual void DeviceStarted(int /*row*/) {}
    // Its set was selected from the folder named by the FirmwareDirectory token.
    virtual void SetSelected(std::string_view /*folder*/) {}
    // No set of the package fits it.
    virtual void NoFirmware() {}
    // It is not programmed: an earlier device (or its own set selection) failed the run.
    virtual void NotProgrammed() {}
    // It is not programmed: a signal asked the run to stop before it.
    virtual void Stopped() {}
    // Its programming call is about to be made.
    virtual void ProgrammingStarts() {}
    // Its programming call returned (status 0 = success); for a nonzero status, reason is the
    // library's last line of output before it returned, which tells why (empty when it printed
    // nothing).
    virtual void Programmed(int32_t /*status*/, const QString & /*reason*/) {}
    // Its programming call never returned: the flash library crashed, the call was given up as
    // hung, or its worker failed. error says why; there is no status of the library's own.
    virtual void ProgrammingFailed(const QString & /*error*/) {}
    // Its programming call sent nothing for the device timeout and was given up;
    // ProgrammingFailed follows. Its state is unknown.
    virtual void ProgrammingTimedOut() {}
    // An error ended its step.
    virtual void DeviceError(const QString & /*error*/) {}
    // The restart pass is about to restart the checked row.
    virtual void Restarting(int /*row*/) {}
    // The restart pass restarted the checked row.
    virtual void Restarted(int /*row*/) {}
    // After the restart pass and the closing refresh of the device list (listRead is false when
    // it raised). true when every checked device verifies: it runs the version the package
    // offered, or it takes effect after a power cycle. This base keeps no record, so it answers
    // true and the run's own steps decide alone.
    virtual bool ListRefreshed(bool /*listRead*/) { return true; }
    // The run's outcome, decided once, which the status text is about to show; needsPowerCycle:
    // a device was programmed from a "pcie" set. The record is complete: a report is saved now,
    // before the outcome is shown and before the power-cycle notice waits for the user.
    virtual void OutcomeShown(bool /*success*/, bool /*needsPowerCycle*/) {}
};
