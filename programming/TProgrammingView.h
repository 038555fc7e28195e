// What the programming run needs from the window. The update page (TUpdatePage) implements it;
// the command line has a console view; tests record it.
// Every call comes on the UI thread.
#pragma once

#include "VersionNumber.h"

#include <QString>

#include <cstdint>
#include <optional>

class TProgrammingView {
public:
    virtual ~TProgrammingView() = default;

    // While set, device-list refreshes do nothing, so the list the run walks by index stays.
    virtual void SetDoNotUpdateList(bool value) = 0;
    virtual void SetCloseBtnEnabled(bool enabled) = 0;
    // The hourglass cursor while a run works; the window's, where there is one.
    virtual void SetHourglass(bool shown) = 0;
    // A worker is about to start: disables BackBtn and ProgramBtn, for good.
    virtual void DisableBackAndProgram() = 0;
    virtual void SetStatusText(const QString &text) = 0;
    // Processes every pending UI message, so that the status text shows.
    virtual void ProcessMessages() = 0;
    // After success: hides BackBtn and NextBtn; CloseBtn becomes the default button, enabled,
    // visible and focused.
    virtual void ShowSuccessNavigation() = 0;
    // A modal information message box with a single OK button; returns when it is closed.
    virtual void ShowInformation(const QString &text) = 0;
    // A modal error message box with a single OK button; returns when it is closed.
    virtual void ShowError(const QString &text) = 0;

    // The device rows, read afresh at every call (the user may check rows during a run).
    virtual int RowCount() const = 0;
    virtual bool RowChecked(int row) const = 0;
    // Sub-item 0: the card number as text.
    virtual QString RowCardText(int row) const = 0;
    // Sub-item iDrvIndex: the driver token.
    virtual QString RowDriver(int row) const = 0;
    // What the row shows the user: the device name (the caption) and sub-item 1, the serial
    // number. The run names devices by these in the log, never by the hidden card number.
    virtual QString RowCaption(int row) const = 0;
    virtual QString RowSerialText(int row) const = 0;
    // The channel the row was read from.
    virtual int32_t RowChannel(int row) const = 0;
    // Sub-item 2: the firmware the device reported when the list was read ("%d.%d.%d").
    virtual QString RowFirmwareVersion(int row) const = 0;
    // Sub-item 3 and where it came from: the version the package offers the device, as text and
    // as numbers (no number when the cell is empty).
    virtual TOfferedVersion RowNewFirmwareVersion(int row) const = 0;

    virtual void RefreshDeviceList() = 0;
    // The user closed the window while the run went on; the run has now ended (also when its
    // final refresh raised). Must not throw; the window closes once the run's handler returns.
    virtual void CloseWindow() = 0;
};
