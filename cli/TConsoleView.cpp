/*
 * Implements the programming view on a console. Rows live in Devices, with Checked beside them.
 * Status texts, notices and errors are kept in their fields and also written, each as a line. The
 * window-only calls do nothing. The row accessors use at(), so a row outside Devices throws
 * std::out_of_range.
 */
#include "TConsoleView.h"

#include <QCoreApplication>

TConsoleView::TConsoleView(TConsoleOutput &output,
                           std::function<std::vector<TDeviceListEntry>()> refresh)
    : Output(output), Refresh(std::move(refresh)) {}

void TConsoleView::SetDevices(std::vector<TDeviceListEntry> devices) {
    Devices = std::move(devices);
    // Checked is reset to one false per row, so a caller must set the checks again after every
    // SetDevices.
    Checked.assign(Devices.size(), false);
}

void TConsoleView::SetStatusText(const QString &text) {
    StatusText = text;
    Output.WriteLine(text);
}

void TConsoleView::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TConsoleView::ShowInformation(const QString &text) {
    Notices.append(text);
    Output.WriteLine(text);
}

void TConsoleView::ShowError(const QString &text) {
    Errors.append(text);
    Output.WriteLine(text);
}

QString TConsoleView::RowCaption(int row) const {
    return Devices.at(std::size_t(row)).Reading.Caption;
}

QString TConsoleView::RowSerialText(int row) const {
    return Devices.at(std::size_t(row)).Reading.SerialText();
}

int32_t TConsoleView::RowChannel(int row) const {
    return Devices.at(std::size_t(row)).Reading.Channel;
}

QString TConsoleView::RowFirmwareVersion(int row) const {
    return Devices.at(std::size_t(row)).Reading.FirmwareVersion;
}

TOfferedVersion TConsoleView::RowNewFirmwareVersion(int row) const {
    return Devices.at(std::size_t(row)).Offer.Version;
}

QString TConsoleView::RowCardText(int row) const {
    return Devices.at(std::size_t(row)).Reading.CardText();
}

QString TConsoleView::RowDriver(int row) const {
    return Devices.at(std::size_t(row)).Reading.Driver;
}

void TConsoleView::RefreshDeviceList() {
    // While DoNotUpdateList is set, the rows and their checks stay exactly as they are.
    if (DoNotUpdateList)
        return;
    // As after a refresh of the window's list: the rows come back unchecked.
    SetDevices(Refresh());
}
