#include "TRunTable.h"

#include "DeviceIcons.h"
#include "DeviceRow.h"

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>

namespace {

// The list row of a table row is kept in its device cell, and the stage it shows.
constexpr int ListRowRole = Qt::UserRole;
constexpr int StageRole = Qt::UserRole + 1;
// The bar's value is kept in its progress cell: 0 to 100, -1 while busy.
constexpr int BarRole = Qt::UserRole + 2;

// Paints a progress cell as the style paints a progress bar, without its text: the state
// column says it in words.
class TBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override {
        const QVariant value = index.data(BarRole);
        if (!value.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QWidget *widget = option.widget;
        QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
        // The row's background first, as the other cells have it.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
        QStyleOptionProgressBar bar;
        bar.initFrom(widget);
        bar.rect = option.rect.adjusted(1, 1, -1, -1);
        bar.state = option.state | QStyle::State_Horizontal;
        bar.minimum = 0;
        bar.maximum = value.toInt() < 0 ? 0 : 100;
        bar.progress = std::max(value.toInt(), 0);
        bar.textVisible = false;
        style->drawControl(QStyle::CE_ProgressBar, &bar, painter, widget);
    }
};

QString DeviceText(const TPlanEntry &entry) {
    return DeviceWithSerial(entry.Name, entry.Serial);
}

} // namespace

TRunTable::TRunTable(QWidget *parent)
    : QTableWidget(0, 6, parent),
      SuccessIcon(DrawSvgIcon(QStringLiteral(":/icons/verdict-success.svg"), {16, 32})),
      PendingIcon(DrawSvgIcon(QStringLiteral(":/icons/verdict-pending.svg"), {16, 32})),
      FailureIcon(DrawSvgIcon(QStringLiteral(":/icons/verdict-failure.svg"), {16, 32})) {
    setObjectName(QStringLiteral("RunTable"));
    setAccessibleName(tr("Devices of the run"));
    setAccessibleDescription(tr("Each checked device with its firmware now and the firmware "
                                "offered, its state during the run and its result after it"));
    setHorizontalHeaderLabels(
        {tr("Device"), tr("Serial"), tr("Firmware"), tr("Remark"), tr("State"), tr("Progress")});
    // Read-only, and out of the window's keyboard rules: the focus and Enter stay where they are.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Whole rows, five at a time at the window's size.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(16);
    verticalHeader()->setDefaultSectionSize(16);
    // A text too long for its column keeps its start and its end; the tooltip holds all of it.
    setTextElideMode(Qt::ElideMiddle);
    QHeaderView *header = horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setFixedHeight(17);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The state, later the verdict, takes what the other columns leave.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionResizeMode(StateColumn, QHeaderView::Stretch);
    setColumnWidth(DeviceColumn, 165);
    setColumnWidth(SerialColumn, 60);
    setColumnWidth(FirmwareColumn, 150);
    setColumnWidth(RemarkColumn, 110);
    setColumnWidth(ProgressColumn, 70);
    setItemDelegateForColumn(ProgressColumn, new TBarDelegate(this));
}

void TRunTable::ShowPlan(const std::vector<TPlanEntry> &plan, const std::vector<QIcon> &icons) {
    setRowCount(0);
    for (size_t i = 0; i < plan.size(); ++i)
        AddRow(plan[i], i < icons.size() ? icons[i] : QIcon());
    // The rows are all new: assistive technology is told to read the table afresh, not to
    // keep the cells of the rows it had.
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    }
}

int TRunTable::TableRowOf(int listRow) const {
    for (int row = 0; row < rowCount(); ++row)
        if (const QTableWidgetItem *cell = item(row, DeviceColumn))
            if (cell->data(ListRowRole).toInt() == listRow)
                return row;
    return -1;
}

void TRunTable::SetCell(int tableRow, int column, const QString &text) {
    QTableWidgetItem *cell = item(tableRow, column);
    if (cell == nullptr) {
        cell = new QTableWidgetItem(text);
        cell->setFlags(Qt::ItemIsEnabled);
        setItem(tableRow, column, cell);
    } else if (cell->text() != text) {
        cell->setText(text);
    }
}

int TRunTable::AddRow(const TPlanEntry &entry, const QIcon &icon) {
    const int row = rowCount();
    insertRow(row);
    SetCell(row, DeviceColumn, entry.Name);
    QTableWidgetItem *device = item(row, DeviceColumn);
    device->setIcon(icon);
    device->setToolTip(entry.Name); // a long name is elided in the middle
    device->setData(ListRowRole, entry.Row);
    SetCell(row, SerialColumn, entry.Serial);
    SetCell(row, FirmwareColumn, FirmwareChangeText(entry.Before, entry.Offered));
    SetCell(row, RemarkColumn, PlanRemarkWords(entry.Remark));
    item(row, RemarkColumn)->setToolTip(PlanRemarkWords(entry.Remark));
    SetCell(row, StateColumn, TDeviceProgress().StateText());
    device->setData(StageRole, int(TDeviceStage::Waiting));
    device->setData(Qt::AccessibleTextRole, RowReading(row));
    SetCell(row, ProgressColumn, QString());
    QTableWidgetItem *bar = item(row, ProgressColumn);
    bar->setData(BarRole, 0);
    bar->setData(Qt::AccessibleTextRole, tr("Progress of %1").arg(DeviceText(entry)));
    return row;
}

int TRunTable::ShowDevice(const TPlanEntry &entry, const QIcon &icon,
                          const TDeviceProgress &device) {
    int row = TableRowOf(device.Row);
    if (row < 0)
        row = AddRow(entry, icon);
    const QString state = device.StateText();
    SetCell(row, StateColumn, state);
    QTableWidgetItem *stateCell = item(row, StateColumn);
    const bool verdict = device.Stage == TDeviceStage::Verdict;
    if (verdict) {
        const bool pending = device.Verdict.Key == QStringLiteral("after_power_cycle");
        stateCell->setIcon(!device.Verdict.Success ? FailureIcon
                           : pending               ? PendingIcon
                                                   : SuccessIcon);
        // The firmware the device runs now, as the list read it after the restart.
        if (!device.Verdict.Firmware.isEmpty())
            SetCell(row, FirmwareColumn, device.Verdict.Firmware);
        for (int column = 0; column < columnCount(); ++column)
            if (QTableWidgetItem *cell = item(row, column))
                cell->setToolTip(device.Verdict.Summary);
    } else {
        if (!stateCell->icon().isNull())
            stateCell->setIcon(QIcon());
        if (stateCell->toolTip() != state)
            stateCell->setToolTip(state);
    }
    ReadRow(row, device.Stage);

    QTableWidgetItem *bar = item(row, ProgressColumn);
    if (bar == nullptr)
        return row;
    // Busy (-1) until the device's output gives a first number; a cell repaints only when its
    // value changes.
    const int value = std::max(device.BarValue(), -1);
    if (bar->data(BarRole).toInt() != value)
        bar->setData(BarRole, value);
    if (bar->toolTip() != state)
        bar->setToolTip(state);
    return row;
}

QString TRunTable::RowReading(int tableRow) const {
    const auto text = [&](int column) {
        const QTableWidgetItem *cell = item(tableRow, column);
        return cell != nullptr ? cell->text() : QString();
    };
    const QString remark = text(RemarkColumn);
    return remark.isEmpty() ? tr("%1, serial %2, firmware %3, %4")
                                  .arg(text(DeviceColumn), text(SerialColumn), text(FirmwareColumn),
                                       text(StateColumn))
                            : tr("%1, serial %2, firmware %3 (%4), %5")
                                  .arg(text(DeviceColumn), text(SerialColumn), text(FirmwareColumn),
                                       remark, text(StateColumn));
}

void TRunTable::ReadRow(int tableRow, TDeviceStage stage) {
    QTableWidgetItem *device = item(tableRow, DeviceColumn);
    if (device == nullptr)
        return;
    const QString reading = RowReading(tableRow);
    if (device->data(Qt::AccessibleTextRole).toString() != reading)
        device->setData(Qt::AccessibleTextRole, reading);
    // A new step of the device is told; a new percentage is in the row's reading (its state
    // words) when the row is read, and is not announced.
    if (device->data(StageRole).toInt() == int(stage))
        return;
    device->setData(StageRole, int(stage));
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    if (table == nullptr || table->tableInterface() == nullptr)
        return;
    if (QAccessibleInterface *cell = table->tableInterface()->cellAt(tableRow, DeviceColumn)) {
        QAccessibleEvent event(cell, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

std::optional<int> TRunTable::BarValue(int tableRow) const {
    const QTableWidgetItem *bar = item(tableRow, ProgressColumn);
    if (bar == nullptr)
        return std::nullopt;
    return bar->data(BarRole).toInt();
}

QString TRunTable::StateText(int tableRow) const {
    const QTableWidgetItem *cell = item(tableRow, StateColumn);
    return cell != nullptr ? cell->text() : QString();
}
