// The run table of the update page (RunTable): one read-only row per device of the run. Before
// Start it shows the plan (each checked device with its firmware now and the firmware offered,
// and a remark where the change is not a plain update); during the run each row's state and
// progress bar; after it each device's verdict and the firmware it runs now, with the device's
// summary line as the tooltip.
// The bars are painted by the table, not made of widgets, so that a run of many devices costs
// the same per device as a run of one: a widget per row is moved, filtered and repainted with
// every scroll and every piece of output.
//
// The page builds the rows from the device list and hands each change of the run's progress to
// the row of its device; the table reads nothing itself and calls no library.
#pragma once

#include "RunPlan.h"
#include "TRunProgress.h"

#include <QIcon>
#include <QTableWidget>

#include <optional>

class TRunTable : public QTableWidget {
    Q_OBJECT
public:
    enum { DeviceColumn, SerialColumn, FirmwareColumn, RemarkColumn, StateColumn, ProgressColumn };

    explicit TRunTable(QWidget *parent = nullptr);

    // The plan: one waiting row per entry, in order; icons by entry.
    void ShowPlan(const std::vector<TPlanEntry> &plan, const std::vector<QIcon> &icons);
    // One device of the run: its row (found by its list row, or added from entry) shows the
    // device's state, bar and verdict. Returns the table row.
    int ShowDevice(const TPlanEntry &entry, const QIcon &icon, const TDeviceProgress &device);
    // The table row of a device row of the list, or -1.
    int TableRowOf(int listRow) const;

    // The bar of a table row: 0 to 100, -1 while it is busy (no number yet), or none for a row
    // that is not there.
    std::optional<int> BarValue(int tableRow) const;
    // The state column's text of a table row.
    QString StateText(int tableRow) const;
    // What assistive technology reads of a table row (the name of its device cell): the device,
    // its serial, its firmware now and offered, the remark and its state, "Leaf, serial 11234,
    // firmware 3.4.12 → 3.5.1F (3.5.31), writing 70 %".
    QString RowReading(int tableRow) const;

private:
    int AddRow(const TPlanEntry &entry, const QIcon &icon);
    void SetCell(int tableRow, int column, const QString &text);
    // Keeps the row's reading; a change of its stage is told as a change of its name.
    void ReadRow(int tableRow, TDeviceStage stage);

    QIcon SuccessIcon;
    QIcon PendingIcon;
    QIcon FailureIcon;
};
