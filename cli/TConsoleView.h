// The programming run's view on a console: the device rows are the listed devices, the status
// texts and the power-cycle notice are lines of text, and what a window would show with buttons
// and cursors has nothing to show here.
#pragma once

#include "DeviceListing.h"
#include "TConsoleOutput.h"
#include "TProgrammingView.h"

#include <QStringList>

#include <functional>
#include <vector>

class TConsoleView final : public TProgrammingView {
public:
    // refresh reads the device list afresh (the run's closing refresh).
    TConsoleView(TConsoleOutput &output, std::function<std::vector<TDeviceListEntry>()> refresh);

    // The rows and which of them the run programs.
    std::vector<TDeviceListEntry> Devices;
    std::vector<bool> Checked;
    // The last status text, and the notices and errors shown.
    QString StatusText;
    QStringList Notices;
    QStringList Errors;

    // Makes the rows, none checked.
    void SetDevices(std::vector<TDeviceListEntry> devices);

    void SetDoNotUpdateList(bool value) override { DoNotUpdateList = value; }
    void SetCloseBtnEnabled(bool) override {}
    void SetHourglass(bool) override {}
    void DisableBackAndProgram() override {}
    void SetStatusText(const QString &text) override;
    void ProcessMessages() override;
    void ShowSuccessNavigation() override {}
    void ShowInformation(const QString &text) override;
    void ShowError(const QString &text) override;
    int RowCount() const override { return int(Devices.size()); }
    bool RowChecked(int row) const override { return Checked.at(std::size_t(row)); }
    QString RowCardText(int row) const override;
    QString RowDriver(int row) const override;
    QString RowCaption(int row) const override;
    QString RowSerialText(int row) const override;
    int32_t RowChannel(int row) const override;
    QString RowFirmwareVersion(int row) const override;
    TOfferedVersion RowNewFirmwareVersion(int row) const override;
    void RefreshDeviceList() override;
    void CloseWindow() override {}

private:
    TConsoleOutput &Output;
    std::function<std::vector<TDeviceListEntry>()> Refresh;
    bool DoNotUpdateList = false;
};
