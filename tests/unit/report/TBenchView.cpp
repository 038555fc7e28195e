/*
 * Rebuilds and marks the rows of a test view with no widgets. A refresh clears the rows and reads
 * each channel from the CAN library again. Each reading is paired with the version that its
 * firmware set offers. Check and CheckAll then mark rows for a run.
 */
#include "TBenchView.h"

#include "ChannelReader.h"
#include "FirmwareDirectory.h"
#include "FirmwareVersion.h"

// Marks every row whose caption and card both match, so duplicate entries are all checked
// together.
void TBenchView::Check(const QString &name, int32_t card) {
    for (TRow &row : Rows)
        if (row.Reading.Caption == name && row.Reading.Card == card)
            row.Checked = true;
}

void TBenchView::CheckAll() {
    for (TRow &row : Rows)
        row.Checked = true;
}

void TBenchView::RefreshDeviceList() {
    if (DoNotUpdateList)
        return;
    if (BeforeRefresh)
        BeforeRefresh();
    // Old rows are dropped even if the refresh finds fewer channels, so stale devices never
    // survive a refresh.
    Rows.clear();
    const int32_t count = ReloadAndCountChannels(Can);
    for (int32_t channel = 0; channel < count; ++channel) {
        const auto reading = ReadDeviceChannel(Can, channel);
        // A channel with no reading is left out, so a row index need not equal its channel number.
        if (!reading)
            continue;
        const std::string dir =
            GetFirmwareDirectory(Tamo, Orbel, reading->Driver.toStdString(), reading->Card);
        Rows.push_back(
            {*reading, GetOfferedFirmwareVersion(dir, reading->ProductLow, reading->ProductHigh)});
    }
}
