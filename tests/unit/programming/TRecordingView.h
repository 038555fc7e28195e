// A programming view and a tone that write what the run asks of them into one event list, with
// " [hourglass]" added while the wait cursor shows. The device rows are a plain table.
#pragma once

#include "TCallLog.h"
#include "THourglass.h"
#include "TProgrammingView.h"
#include "TTone.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

std::string WithCursor(std::string event);

class TRecordingView : public TProgrammingView {
public:
    struct TRow {
        QString Card;
        QString Driver;
        bool Checked = false;
        QString Caption = QStringLiteral("Velmora Device");
        QString Serial = QStringLiteral("1000");
        int32_t Channel = 0;
        QString Firmware = QStringLiteral("1.0.0");
        TOfferedVersion NewFirmware{};
    };

    explicit TRecordingView(TCallLog &events) : Events(events) {}

    std::vector<TRow> Rows;
    bool DoNotUpdateList = false;
    QString StatusText;
    // Optional actions inside the calls, to act as the user would at that moment.
    std::function<void()> OnProcessMessages;
    std::function<void()> OnInformation;
    std::function<void()> OnRefresh;

    void SetDoNotUpdateList(bool value) override;
    void SetCloseBtnEnabled(bool enabled) override;
    // Shows the application's wait cursor, as the window does.
    void SetHourglass(bool shown) override;
    void DisableBackAndProgram() override;
    void SetStatusText(const QString &text) override;
    void ProcessMessages() override;
    void ShowSuccessNavigation() override;
    void ShowInformation(const QString &text) override;
    void ShowError(const QString &text) override;
    int RowCount() const override { return static_cast<int>(Rows.size()); }
    bool RowChecked(int row) const override { return Rows.at(size_t(row)).Checked; }
    QString RowCardText(int row) const override { return Rows.at(size_t(row)).Card; }
    QString RowDriver(int row) const override { return Rows.at(size_t(row)).Driver; }
    QString RowCaption(int row) const override { return Rows.at(size_t(row)).Caption; }
    QString RowSerialText(int row) const override { return Rows.at(size_t(row)).Serial; }
    int32_t RowChannel(int row) const override { return Rows.at(size_t(row)).Channel; }
    QString RowFirmwareVersion(int row) const override { return Rows.at(size_t(row)).Firmware; }
    TOfferedVersion RowNewFirmwareVersion(int row) const override {
        return Rows.at(size_t(row)).NewFirmware;
    }
    void RefreshDeviceList() override;
    void CloseWindow() override;

private:
    TCallLog &Events;
    std::optional<THourglass> Hourglass;
};

class TRecordingTone : public TTone {
public:
    explicit TRecordingTone(TCallLog &events) : Events(events) {}
    // Runs before a beep is recorded (to fail it on purpose).
    std::function<void(int frequencyHz, int durationMs)> OnBeep;
    void Beep(int frequencyHz, int durationMs) override;

private:
    TCallLog &Events;
};
