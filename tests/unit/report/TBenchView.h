// A programming view without widgets over the real stand-in libraries: its rows are read from
// the CAN library and the package the way the window's list reads them, each with the version
// its set offers. A test checks rows by name.
#pragma once

#include "DeviceRow.h"
#include "TCanLibrary.h"
#include "TOrbelFlashLibrary.h"
#include "TProgrammingView.h"
#include "TTamoFlashLibrary.h"

#include <QStringList>

#include <functional>
#include <vector>

class TBenchView : public TProgrammingView {
public:
    struct TRow {
        TDeviceReading Reading;
        TOfferedVersion Offered;
        bool Checked = false;
    };

    TBenchView(TCanLibrary &can, TTamoFlashLibrary &tamo, TOrbelFlashLibrary &orbel)
        : Can(can), Tamo(tamo), Orbel(orbel) {}

    std::vector<TRow> Rows;
    bool DoNotUpdateList = false;
    QString StatusText;
    QStringList Informations;
    QStringList Errors;
    // Runs before every refresh (to unplug a device, or to fail the refresh).
    std::function<void()> BeforeRefresh;

    void Check(const QString &name, int32_t card);
    void CheckAll();

    void SetDoNotUpdateList(bool value) override { DoNotUpdateList = value; }
    void SetCloseBtnEnabled(bool) override {}
    void SetHourglass(bool) override {}
    void DisableBackAndProgram() override {}
    void SetStatusText(const QString &text) override { StatusText = text; }
    void ProcessMessages() override {}
    void ShowSuccessNavigation() override {}
    void ShowInformation(const QString &text) override { Informations.append(text); }
    void ShowError(const QString &text) override { Errors.append(text); }
    int RowCount() const override { return int(Rows.size()); }
    bool RowChecked(int row) const override { return Rows.at(size_t(row)).Checked; }
    QString RowCardText(int row) const override { return Rows.at(size_t(row)).Reading.CardText(); }
    QString RowDriver(int row) const override { return Rows.at(size_t(row)).Reading.Driver; }
    QString RowCaption(int row) const override { return Rows.at(size_t(row)).Reading.Caption; }
    QString RowSerialText(int row) const override {
        return Rows.at(size_t(row)).Reading.SerialText();
    }
    int32_t RowChannel(int row) const override { return Rows.at(size_t(row)).Reading.Channel; }
    QString RowFirmwareVersion(int row) const override {
        return Rows.at(size_t(row)).Reading.FirmwareVersion;
    }
    TOfferedVersion RowNewFirmwareVersion(int row) const override {
        return Rows.at(size_t(row)).Offered;
    }
    void RefreshDeviceList() override;
    void CloseWindow() override {}

private:
    TCanLibrary &Can;
    TTamoFlashLibrary &Tamo;
    TOrbelFlashLibrary &Orbel;
};
