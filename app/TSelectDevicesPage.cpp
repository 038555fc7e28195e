/*
 * Runs the device selection page. It keeps a tree list of attached devices read through
 * Service.Can, with one row per device: caption, then card number, serial, firmware, offered
 * firmware, a release-notes link and the driver text in the following columns. Selecting a row
 * toggles its check, and each change of an item emits ChecksChanged. A double click checks exactly
 * the selection and asks to move on. The context menu flashes the LEDs of checked devices, opens
 * release notes or past runs, and the past runs dialog can resume an interrupted run. Device
 * changes rebuild the list, except while LEDs flash; such changes are then folded into one rebuild
 * afterwards.
 */
#include "TSelectDevicesPage.h"

#include "DeviceIcons.h"
#include "Guarded.h"
#include "TCustomDrawDelegate.h"
#include "TDeviceListView.h"
#include "TPastRunsDialog.h"
#include "WindowControls.h"

#include "AnsiText.h"
#include "ChannelReader.h"
#include "DeviceRow.h"
#include "EmptyListReason.h"
#include "FirmwareDirectory.h"
#include "FirmwareVersion.h"
#include "LedFlashing.h"
#include "OfferedFirmware.h"
#include "PackageLayout.h"
#include "RunHistory.h"
#include "RunReport.h"
#include "RunResume.h"
#include "TCurrentDirectory.h"
#include "TDeviceChangeMonitor.h"
#include "TDocumentOpener.h"
#include "TExceptionHandler.h"
#include "THourglass.h"
#include "TMessageBox.h"

#include <QAction>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyleOptionViewItem>
#include <QThread>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Drawing goes on; the user's input, timers and device changes wait for their turn.
constexpr QEventLoop::ProcessEventsFlags DrawingOnly = QEventLoop::ExcludeUserInputEvents |
                                                       QEventLoop::ExcludeSocketNotifiers |
                                                       QEventLoop::X11ExcludeTimers;

// Keeps the list from repainting while it is rebuilt, on every exit.
class TListRepaintSuspended {
public:
    // Updates are off for the list from construction until destruction, so the scope's end turns
    // them back on however it is left.
    explicit TListRepaintSuspended(QWidget *list) : List(list) { List->setUpdatesEnabled(false); }
    ~TListRepaintSuspended() { List->setUpdatesEnabled(true); }
    // Not copyable: a copy's destructor would turn updates back on while the original still holds
    // them off.
    TListRepaintSuspended(const TListRepaintSuspended &) = delete;
    TListRepaintSuspended &operator=(const TListRepaintSuspended &) = delete;

private:
    QWidget *List;
};

// Views the same bytes as Latin-1 without copying them. The size is passed, so the view need not
// end in a null byte.
QLatin1String Latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// iDrvIndex and iRelNotesIndex start at the layout's sub-item indexes and are set again by every
// AddDeviceRow.
TSelectDevicesPage::TSelectDevicesPage(const TMainFormServices &services,
                                       TExceptionHandler &exceptions, TNewVersionLookup newVersion,
                                       TPause pause, QWidget *parent)
    : QWidget(parent), iDrvIndex(DeviceRowLayout::DriverSubItem),
      iRelNotesIndex(DeviceRowLayout::ReleaseNotesSubItem), Service(services),
      Exceptions(exceptions), NewFirmwareVersionFor(std::move(newVersion)),
      Pause(std::move(pause)) {
    setObjectName(QStringLiteral("SelectDevicesSheet"));
    // Loaded before any row exists, because AddDeviceRow picks each row's icon from this list by
    // reading.ImageIndex.
    ImageListDevList = LoadDeviceIcons();
    QWidget *band = CreateBand();

    ListView = new TDeviceListView(this);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setFixedHeight(233);
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setIconSize(QSize(16, 16));
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setAccessibleName(tr("Devices"));
    ListView->setAccessibleDescription(
        tr("The attached devices. The checked devices are updated; Space checks or unchecks the "
           "current device, and the Menu key opens its commands."));
    // The marks and keys that surprise, said where a person looks; they are kept as the
    // program has always had them.
    ListView->setToolTip(
        tr("Selecting a device also checks or unchecks it: a click on a device that is not "
           "selected, the arrow keys, Shift or Ctrl. Space checks or unchecks the current "
           "device.\nF5 and Ctrl+A work on every page, also in the text boxes. F5 reads the "
           "list again with every device unchecked, which empties the update plan; Ctrl+A "
           "checks every device, during a run too, which then programs them as well.\nAfter "
           "a failed run in which a device was programmed, Back and Start Upgrade stay "
           "disabled: close the program and start it again."));
    // Inside the list, below its header, where the rows would be.
    NoDevicesText = MakeLabel(ListView->viewport(), "NoDevicesText", {});
    // Fixed geometry in viewport coordinates, so it sits at the top left where the first rows
    // would be. It shows only when EmptyListReason gives a text.
    NoDevicesText->setGeometry(8, 8, 760, 40);
    NoDevicesText->setWordWrap(true);
    NoDevicesText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Clicks and moves pass through the label to the list beneath it.
    NoDevicesText->setAttribute(Qt::WA_TransparentForMouseEvents);
    NoDevicesText->hide();
    ListView->setHeaderLabels({tr("Device"), tr("Card number"), tr("Serial"),
                               tr("Firmware version"), tr("New firmware version"),
                               tr("Release notes")});
    ListView->header()->setStretchLastSection(false);
    ListView->header()->setSectionsMovable(false);
    ListView->header()->setMinimumSectionSize(0);
    // One width per header label. The 0 for the card number is allowed by the minimum section size
    // of 0 set just above.
    const int widths[] = {250, 0, 100, 120, 120, 100};
    for (int column = 0; column < 6; ++column)
        ListView->setColumnWidth(column, widths[column]);
    // The card number is there for the program, not for the eye.
    ListView->setColumnHidden(1, true);
    // The selection stays visible while another control has the focus.
    QPalette palette = ListView->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    ListView->setPalette(palette);

    // The buttons must exist before CreateMenuAndActions, which gives them the actions' texts.
    QLayout *buttons = CreateButtons();
    CreateMenuAndActions();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(ListView);
    layout->addLayout(buttons);
    layout->addStretch(1);
    // Wiring comes last, since it connects the list, buttons, menu and actions made above.
    WireEvents();
}

// Deleting a child removes it from children(), so taking the first one each time ends when none
// are left. This runs before QWidget's destructor, while the page's members are still valid.
TSelectDevicesPage::~TSelectDevicesPage() {
    // The controls go while the page is still whole: taking them down repaints and signals,
    // which reaches the page's own handlers and the list's drawing.
    while (!children().isEmpty())
        delete children().constFirst();
}

QWidget *TSelectDevicesPage::CreateBand() {
    auto *band = new QWidget(this);
    band->setFixedHeight(41);
    Label1 = MakeLabel(band, "Label1", tr("The following Velmora Hardware is available:"));
    Label1->setFont(UiFont(10, true));
    Label7 = MakeLabel(band, "Label7", tr("Right click device for more options."));
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(8, 3, 8, 3);
    bandLayout->setSpacing(1);
    bandLayout->addWidget(Label1);
    bandLayout->addWidget(Label7);
    return band;
}

QLayout *TSelectDevicesPage::CreateButtons() {
    // No texts yet: CreateMenuAndActions gives each button its action's text.
    RefreshBtn = MakeButton(this, "RefreshBtn", {}, {75, 25});
    SelectAllBtn = MakeButton(this, "SelectAllBtn", {}, {75, 25});
    SelectNoneBtn = MakeButton(this, "SelectNoneBtn", {}, {75, 25});
    Label2 = MakeLabel(this, "Label2",
                       tr("Select the device(s) you want to update, and click the "
                          "Next button."));
    // The layout has no parent yet; the constructor adds it to the page's vertical layout.
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 0);
    buttons->setSpacing(8);
    buttons->addWidget(RefreshBtn);
    buttons->addWidget(SelectAllBtn);
    buttons->addWidget(SelectNoneBtn);
    buttons->addSpacing(8);
    buttons->addWidget(Label2, 1);
    return buttons;
}

void TSelectDevicesPage::CreateMenuAndActions() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ReadMe1 = PopupMenu1->addAction(tr("View release notes"));
    ReadMe1->setObjectName(QStringLiteral("ReadMe1"));
    PopupMenu1->addSeparator();
    FlashLEDs1 = PopupMenu1->addAction(tr("Flash LEDs"));
    FlashLEDs1->setObjectName(QStringLiteral("FlashLEDs1"));
    PastRuns1 = PopupMenu1->addAction(tr("Past Runs..."));
    PastRuns1->setObjectName(QStringLiteral("PastRuns1"));

    RefreshAction = new QAction(tr("&Refresh"), this);
    RefreshAction->setObjectName(QStringLiteral("RefreshAction"));
    RefreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    SelectAllAction = new QAction(tr("Select &All"), this);
    SelectAllAction->setObjectName(QStringLiteral("SelectAllAction"));
    SelectAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    SelectNoneAction = new QAction(tr("Select N&one"), this);
    SelectNoneAction->setObjectName(QStringLiteral("SelectNoneAction"));
    // The shortcuts belong to the window: every page, every control.
    for (QAction *action : {RefreshAction, SelectAllAction, SelectNoneAction})
        action->setShortcutContext(Qt::WindowShortcut);
    // The buttons show the actions' texts, mnemonics included, so a translation changes a button
    // and its action together.
    RefreshBtn->setText(RefreshAction->text());
    SelectAllBtn->setText(SelectAllAction->text());
    SelectNoneBtn->setText(SelectNoneAction->text());
    RefreshBtn->setAccessibleDescription(tr("Reads the attached devices again (F5)"));
    SelectAllBtn->setAccessibleDescription(tr("Checks every device (Ctrl+A)"));
    SelectNoneBtn->setAccessibleDescription(tr("Unchecks every device"));
}

void TSelectDevicesPage::WireEvents() {
    connect(RefreshAction, &QAction::triggered, this,
            Guarded(Exceptions, [this] { RefreshBtnClick(); }));
    connect(SelectAllAction, &QAction::triggered, this,
            Guarded(Exceptions, [this] { SelectAllBtnClick(); }));
    connect(SelectNoneAction, &QAction::triggered, this,
            Guarded(Exceptions, [this] { SelectNoneBtnClick(); }));
    // The buttons trigger the actions instead of the handlers, so a click and its shortcut take
    // the same path.
    connect(RefreshBtn, &QPushButton::clicked, RefreshAction, &QAction::trigger);
    connect(SelectAllBtn, &QPushButton::clicked, SelectAllAction, &QAction::trigger);
    connect(SelectNoneBtn, &QPushButton::clicked, SelectNoneAction, &QAction::trigger);

    connect(ListView, &QTreeWidget::itemChanged, this,
            Guarded(Exceptions, [this] { ListViewChange(); }));
    // This signal carries the changed indexes, so the handler is run through Exceptions.Run in a
    // lambda that takes them.
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                Exceptions.Run(
                    [&] { ListViewSelectionChanged(selected.indexes(), deselected.indexes()); });
            });
    connect(ListView, &TDeviceListView::DoubleClicked, this,
            Guarded(Exceptions, [this] { ListViewDblClick(); }));
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        Exceptions.Run([&] {
            // The entries are enabled from the current selection before the menu opens at the
            // click point, mapped from the viewport to the screen.
            PopupMenu1Popup();
            PopupMenu1->popup(ListView->viewport()->mapToGlobal(position));
        });
    });
    connect(FlashLEDs1, &QAction::triggered, this,
            Guarded(Exceptions, [this] { FlashLEDs1Click(); }));
    connect(PastRuns1, &QAction::triggered, this,
            Guarded(Exceptions, [this] { PastRuns1Click(); }));

    connect(ReadMe1, &QAction::triggered, this, Guarded(Exceptions, [this] { ReadMe1Click(); }));
    connect(ListView, &QAbstractItemView::clicked, this,
            Guarded(Exceptions, [this] { ListViewClick(); }));
    connect(ListView, &TDeviceListView::MouseMoved, this,
            Guarded(Exceptions, [this] { ListViewMouseMove(); }));
    connect(ListView, &TDeviceListView::MouseLeft, this,
            Guarded(Exceptions, [this] { ListViewMouseLeave(); }));
    // The list owns the delegate. The delegate calls back into the page for each cell, where
    // ListViewCustomDrawSubItem may recolour it.
    ListView->setItemDelegate(new TCustomDrawDelegate(
        [this](const QModelIndex &cell, QStyleOptionViewItem &option) {
            ListViewCustomDrawSubItem(cell, option);
        },
        ListView));
}

// ---- Device list ----

void TSelectDevicesPage::RefreshDeviceList() {
    // While DoNotUpdateList is set, neither F5 nor a device change rebuilds the list.
    if (DoNotUpdateList)
        return;
    // The channels are reloaded and counted before the list is cleared. The count drives both the
    // reading of the rows and the empty-list reason.
    const int32_t count = ReloadAndCountChannels(Service.Can);
    ListView->clear();
    {
        // Leaving this block ends the hourglass, the repaint suspension and the signal block
        // together, before the reason is shown and ChecksChanged is emitted.
        THourglass hourglass;
        TListRepaintSuspended repaintSuspended(ListView);
        // Rows made by the program are no change of the user's.
        const QSignalBlocker noItemEvents(ListView);
        NoDevicesText->hide();
        ReadDeviceChannels(Service.Can, count,
                           [this](const TDeviceReading &reading) { AddDeviceRow(reading); });
    }
    // EmptyListReason weighs the channel count against the rows actually made. An empty text means
    // there is nothing to explain, so the label stays hidden.
    const QString reason = EmptyListReason(count, RowCount());
    NoDevicesText->setText(reason);
    NoDevicesText->setVisible(!reason.isEmpty());
    // The checks are gone: Next and Start follow them.
    emit ChecksChanged();
}

// Puts the text in the column after the last one in use and returns that column minus one, the
// sub-item index. After setText(0), a row has one column: the first call fills column 1 and
// returns 0, the second fills column 2 and returns 1.
int TSelectDevicesPage::AddSubItem(QTreeWidgetItem *row, const QString &text) {
    const int position = row->columnCount() - 1;
    row->setText(position + 1, text);
    return position;
}

// Order matters here. The row joins the list first, and its sub-items follow in layout order, so
// card, serial, firmware, new version, "View" and driver land in columns 1 to 6. The driver must
// be in place before the offered version is looked up, since the lookup reads it through
// iDrvIndex.
void TSelectDevicesPage::AddDeviceRow(const TDeviceReading &reading) {
    auto *row = new QTreeWidgetItem;
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
    row->setText(0, reading.Caption);
    ListView->addTopLevelItem(row);

    AddSubItem(row, reading.CardText());
    AddSubItem(row, reading.SerialText());
    AddSubItem(row, reading.FirmwareVersion);
    const int newVersionIndex = AddSubItem(row, QString());
    // "View" in the window's language.
    iRelNotesIndex = AddSubItem(row, tr("View"));
    // Set here, after the release-notes index, because each call moves to the next column.
    iDrvIndex = AddSubItem(row, reading.Driver);

    // Cleared before each lookup so a problem found for an earlier row is not shown on this one.
    OfferProblem.clear();
    // NewFirmwareVersionFor is the lookup handed to the constructor. It receives the row with its
    // card, serial and driver already filled in.
    const TOfferedVersion offered =
        NewFirmwareVersionFor(row, reading.ProductLow, reading.ProductHigh);
    row->setText(newVersionIndex + 1, QString::fromStdString(offered.Text));
    // A library that crashed or hung meanwhile: the empty cell says why when pointed at.
    if (!OfferProblem.isEmpty())
        row->setToolTip(newVersionIndex + 1,
                        tr("No new firmware can be offered: %1.").arg(OfferProblem));
    // The version as numbers, from where the text came from, for the run's verification.
    if (offered.Number)
        row->setData(newVersionIndex + 1, Qt::UserRole,
                     QVariant::fromValue(QList<qlonglong>{
                         // Stored as a list of three numbers in the cell's UserRole.
                         // RowNewFirmwareVersion turns it back into a version only when exactly
                         // three are there.
                         offered.Number->Major, offered.Number->Minor, offered.Number->Build}));
    row->setIcon(0, ImageListDevList.value(reading.ImageIndex));
    // Column 0's UserRole holds the device's channel, which RowChannel reads back for LED flashing
    // and for the listed devices.
    row->setData(0, Qt::UserRole, reading.Channel);
    // Read out as one: what the row shows of the device; its check box tells its own state.
    row->setData(0, Qt::AccessibleTextRole,
                 RowSummary(reading.Caption, reading.SerialText(), reading.FirmwareVersion,
                            QString::fromStdString(offered.Text)));
    // Assistive technology reads the link cell as a command, not as the bare word shown.
    row->setData(iRelNotesIndex + 1, Qt::AccessibleTextRole, tr("View release notes"));
}

// An empty offered text selects the no-new-firmware wording, for example "Card, serial 12,
// firmware 1.2, no new firmware in the package".
QString TSelectDevicesPage::RowSummary(const QString &caption, const QString &serial,
                                       const QString &firmware, const QString &offered) {
    if (offered.isEmpty())
        return tr("%1, serial %2, firmware %3, no new firmware in the package")
            .arg(caption, serial, firmware);
    return tr("%1, serial %2, firmware %3, offered %4").arg(caption, serial, firmware, offered);
}

// Card, serial and driver are read from the row's sub-items, so the row must already be filled up
// to the driver. The offer's problem is kept in OfferProblem for AddDeviceRow's tooltip, and only
// the version is returned.
TOfferedVersion TSelectDevicesPage::OfferedVersionFor(const QTreeWidgetItem *row, uint32_t low,
                                                      uint32_t high) const {
    const int32_t card = SubItem(row, DeviceRowLayout::CardNumberSubItem).toInt();
    const QString device =
        DeviceWithSerial(row->text(0), SubItem(row, DeviceRowLayout::SerialSubItem));
    TOfferedFirmware offer = ListedOffer(Service.TamoFlash, Service.OrbelFlash,
                                         SubItem(row, iDrvIndex), card, low, high, device);
    OfferProblem = offer.Problem;
    return offer.Version;
}

QString TSelectDevicesPage::GetFirmwareDirectory(const QTreeWidgetItem *row) {
    // The driver text is encoded by AnsiText before it goes to the library as bytes.
    const QByteArray driver = AnsiText::Encode(SubItem(row, iDrvIndex));
    const int32_t card = SubItem(row, DeviceRowLayout::CardNumberSubItem).toInt();
    return QString::fromStdString(
        ::GetFirmwareDirectory(Service.TamoFlash, Service.OrbelFlash, driver.toStdString(), card));
}

QString TSelectDevicesPage::GetNewFirmwareVersion(const QString &dir, uint32_t low,
                                                  uint32_t high) const {
    // The directory and the version text both pass through UTF-8 on their way to and from the
    // library.
    return QString::fromStdString(::GetNewFirmwareVersion(dir.toStdString(), low, high));
}

void TSelectDevicesPage::RefreshBtnClick() {
    RefreshDeviceList();
}

void TSelectDevicesPage::WMDeviceChange() {
    // The window draws itself while LEDs blink, but the library stays the blinking's own.
    if (FlashingLeds) {
        // Only a flag is set, so any number of changes during flashing end up as one refresh, done
        // by FlashSelectedLeds.
        DeviceChangedWhileFlashing = true;
        return;
    }
    RefreshDeviceList();
}

void TSelectDevicesPage::WatchDeviceChanges(TDeviceChangeMonitor &monitor) {
    // Each DeviceChanged of the monitor reaches WMDeviceChange through the page's exception
    // handler.
    connect(&monitor, &TDeviceChangeMonitor::DeviceChanged, this,
            Guarded(Exceptions, [this] { WMDeviceChange(); }));
}

void TSelectDevicesPage::ListViewChange() {
    // Any change of an item, a check box click included, is reported as a change of the checks.
    // Rows made during a refresh are blocked from this.
    emit ChecksChanged();
}

void TSelectDevicesPage::ListViewSelectionChanged(const QList<QModelIndex> &selected,
                                                  const QList<QModelIndex> &deselected) {
    // Only column 0 indexes count, so a row selected across all its columns is handled once. Newly
    // selected rows are handled before deselected ones.
    const auto rowsOf = [this](const QList<QModelIndex> &indexes) {
        QList<QTreeWidgetItem *> rows;
        for (const QModelIndex &index : indexes)
            if (index.isValid() && index.column() == 0)
                if (QTreeWidgetItem *row = ListView->itemFromIndex(index))
                    rows.append(row);
        return rows;
    };
    for (QTreeWidgetItem *row : rowsOf(selected))
        ListViewSelectItem(row, true);
    for (QTreeWidgetItem *row : rowsOf(deselected))
        ListViewSelectItem(row, false);
}

void TSelectDevicesPage::ListViewSelectItem(QTreeWidgetItem *item, bool selected) {
    // Selecting toggles the check and deselecting leaves it alone. A checked row that becomes
    // selected is therefore unchecked, and clicking a row that is already selected changes
    // nothing.
    if (selected)
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TSelectDevicesPage::ListViewDblClick() {
    // With nothing selected, the checks stay as they are and nothing is requested.
    if (ListView->selectedItems().isEmpty())
        return;
    for (int index = 0; index < RowCount(); ++index)
        Row(index)->setCheckState(0, Row(index)->isSelected() ? Qt::Checked : Qt::Unchecked);
    emit MoveOnRequested();
}

void TSelectDevicesPage::SelectAllBtnClick() {
    for (int index = 0; index < RowCount(); ++index) {
        // setSelected emits selectionChanged, which toggles the check of a row that was not
        // selected. The setCheckState that follows forces Checked whatever the toggle did.
        Row(index)->setSelected(true);
        Row(index)->setCheckState(0, Qt::Checked);
    }
}

void TSelectDevicesPage::SelectNoneBtnClick() {
    for (int index = 0; index < RowCount(); ++index) {
        // Deselecting never toggles, so the explicit uncheck is what clears each row.
        Row(index)->setSelected(false);
        Row(index)->setCheckState(0, Qt::Unchecked);
    }
}

// Each row whose index appears in rows ends up selected and checked; every other row ends up
// unselected and unchecked. Indexes not in the list range match no row.
void TSelectDevicesPage::CheckOnlyRows(const std::vector<int> &rows) {
    for (int index = 0; index < RowCount(); ++index) {
        const bool chosen = std::find(rows.begin(), rows.end(), index) != rows.end();
        Row(index)->setSelected(chosen);
        Row(index)->setCheckState(0, chosen ? Qt::Checked : Qt::Unchecked);
    }
}

// The three entries are enabled only when some row is selected.
void TSelectDevicesPage::PopupMenu1Popup() {
    const bool anySelected = !ListView->selectedItems().isEmpty();
    ReadMe1->setEnabled(anySelected);
    FlashLEDs1->setEnabled(anySelected);
    PastRuns1->setEnabled(anySelected);
}

void TSelectDevicesPage::PastRuns1Click() {
    // Only the first selected row in list order gets a dialog; the loop returns after opening it.
    for (int index = 0; index < RowCount(); ++index)
        if (RowSelected(index)) {
            const QString folder = ReportFolder();
            QString problem;
            std::vector<THistoryRun> runs = ReadRunHistory(folder, problem);
            // The interrupted run to take up, where it left this device undone: the same run
            // that velmora-firmware-cli update --resume takes up.
            std::optional<TPastRunsResume> resume;
            std::vector<int> rows;
            // The newest resumable run is offered only when this device is among the run's devices
            // that are attached now. Then the rows of all its attached devices are gathered.
            const std::optional<TResumableRun> resumable = NewestResumableRun(runs);
            if (resumable) {
                // Each entry stands for one of the run's devices and holds its row index in the
                // current list, or none if that device is not attached.
                const std::vector<std::optional<size_t>> found =
                    FindAttached(resumable->Devices, ListedDevices());
                if (std::find(found.begin(), found.end(), std::optional<size_t>(index)) !=
                    found.end()) {
                    for (const std::optional<size_t> &row : found)
                        if (row)
                            rows.push_back(int(*row));
                    resume = TPastRunsResume{resumable->Run.Started,
                                             ResumeNotes(*resumable, found, QDir::currentPath())};
                }
            }
            // Parented to the window and opened without blocking. WA_DeleteOnClose frees it when
            // it closes.
            auto *dialog = new TPastRunsDialog(
                DeviceWithSerial(RowCaption(index), RowSerialText(index)), folder,
                RunsOfDevice(std::move(runs), RowSerialText(index)), problem, resume, window());
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            if (resume)
                connect(dialog, &TPastRunsDialog::ResumeChosen, this,
                        Guarded(Exceptions, [this, rows, run = resumable->Run] {
                            // Checks exactly the run's attached devices before announcing the
                            // resume, so the run works on them.
                            CheckOnlyRows(rows);
                            emit RunResumeChosen(run);
                        }));
            dialog->open();
            return;
        }
}

std::vector<TListedDevice> TSelectDevicesPage::ListedDevices() const {
    // One entry per row in list order, so the indexes that FindAttached returns are row indexes.
    std::vector<TListedDevice> list;
    for (int row = 0; row < RowCount(); ++row)
        list.push_back({RowCaption(row), RowSerialText(row), RowCard(row), RowChannel(row),
                        RowFirmwareVersion(row)});
    return list;
}

void TSelectDevicesPage::FlashLEDs1Click() {
    FlashSelectedLeds();
}

void TSelectDevicesPage::DrawWhileWaiting(int milliseconds) {
    // Polled, as no timer may wake the wait: timers wait too.
    constexpr qint64 PollMs = 10;
    // Paints in rounds of at most 10 ms until the deadline; a 50 ms wait takes about five rounds.
    // With zero or a negative time, the events are processed once and the method returns.
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        QCoreApplication::processEvents(DrawingOnly);
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return;
        // min keeps the last sleep from running past the deadline.
        QThread::msleep(static_cast<unsigned long>(std::min(left, PollMs)));
    }
}

void TSelectDevicesPage::FlashSelectedLeds() {
    // The checked rows are flashed, whichever rows are selected.
    THourglass hourglass;
    std::vector<int32_t> channels;
    for (int index = 0; index < RowCount(); ++index)
        if (RowChecked(index))
            channels.push_back(RowChannel(index));
    {
        // FlashingLeds is true for this block and goes back to its old value on any way out, so
        // device changes wait meanwhile.
        const QScopedValueRollback flashing(FlashingLeds, true);
        // The menu goes, and the window is drawn whole where it was, before the devices blink.
        constexpr int SettleMs = 50;
        PopupMenu1->hide();
        window()->repaint();
        DrawWhileWaiting(SettleMs);
        // FlashLeds is given the page's Pause for its waits.
        FlashLeds(Service.Can, channels, [this](int milliseconds) { Pause(milliseconds); });
    }
    // Checked after FlashingLeds has been restored, so this one refresh is not deferred again.
    if (DeviceChangedWhileFlashing) {
        DeviceChangedWhileFlashing = false;
        WMDeviceChange();
    }
}

// ---- Release notes ----

std::filesystem::path TSelectDevicesPage::ReleaseNotesPath(const QString &dir) {
    // The package folder's own bytes: its name need not be UTF-8.
    std::filesystem::path path = TCurrentDirectory::Get();
    // The CurrentDir marker adds nothing to the path. Any other dir is taken as a subfolder of the
    // current folder, converted through UTF-8.
    if (dir != Latin1(PackageLayout::CurrentDir))
        path /= dir.toStdString();
    return path / std::string(PackageLayout::ReleaseNotes);
}

void TSelectDevicesPage::ShowReleaseNotes(const QString &dir) {
    const std::filesystem::path path = ReleaseNotesPath(dir);
    // A false result from Open leads to the error box, which names the full path in native form.
    if (!Service.Documents.Open(path))
        Service.Messages.ShowError(
            tr("The release notes %1 cannot be shown: no program is set up to open "
               "documents on this desktop. Install xdg-utils, or open the file with "
               "a text editor.")
                .arg(QDir::toNativeSeparators(
                    QFile::decodeName(QByteArray::fromStdString(path.native())))));
}

// Returns true and sets row only when the pointer is over the release-notes cell of a visible row.
// On false, row is left as it was.
bool TSelectDevicesPage::ReleaseNotesCellUnderMouse(QTreeWidgetItem *&row) const {
    const QWidget *viewport = ListView->viewport();
    const QPoint point = viewport->mapFromGlobal(QCursor::pos());
    // Off the list (a button held down and dragged away) no row is under the pointer, not even
    // one scrolled out of sight that would lie there.
    if (!viewport->rect().contains(point) || !ListView->itemAt(point))
        return false;
    const QModelIndex cell = ListView->indexAt(point);
    // Any other column of the row, or a point between cells, is not the link.
    if (!cell.isValid() || cell.column() != ReleaseNotesColumn)
        return false;
    row = ListView->itemFromIndex(cell);
    return row != nullptr;
}

void TSelectDevicesPage::ListViewCustomDrawSubItem(const QModelIndex &cell,
                                                   QStyleOptionViewItem &option) const {
    // iRelNotesIndex was last set by AddDeviceRow, so this column is the one with "View". Painting
    // it blue makes it look like a link.
    if (cell.column() == iRelNotesIndex + 1)
        option.palette.setColor(QPalette::Text, QColor(0, 0, 255));
}

void TSelectDevicesPage::ListViewMouseMove() {
    QTreeWidgetItem *row = nullptr;
    // The cursor is set on the viewport, where the pointer is, and only over the link cell.
    if (ReleaseNotesCellUnderMouse(row))
        ListView->viewport()->setCursor(Qt::PointingHandCursor);
    else
        ListView->viewport()->unsetCursor();
}

void TSelectDevicesPage::ListViewMouseLeave() {
    // No move comes once the pointer is off the list, so the hand must go now.
    ListView->viewport()->unsetCursor();
}

void TSelectDevicesPage::ListViewClick() {
    QTreeWidgetItem *row = nullptr;
    // A click opens release notes only on the link cell. The folder comes from the row's driver
    // and card.
    if (ReleaseNotesCellUnderMouse(row))
        ShowReleaseNotes(GetFirmwareDirectory(row));
}

void TSelectDevicesPage::ReadMe1Click() {
    // The first selected row in list order, whichever was selected first.
    for (int index = 0; index < RowCount(); ++index)
        if (RowSelected(index)) {
            // The folder is worked out from the row's driver and card, as for a click on the link.
            ShowReleaseNotes(GetFirmwareDirectory(Row(index)));
            return;
        }
}

// ---- Rows ----

int TSelectDevicesPage::RowCount() const {
    // Row indexes are top-level positions in the list.
    return ListView->topLevelItemCount();
}

QTreeWidgetItem *TSelectDevicesPage::Row(int index) const {
    // The Row… helpers below use this result directly, so their index must be within 0 to
    // RowCount()-1.
    return ListView->topLevelItem(index);
}

bool TSelectDevicesPage::RowChecked(int index) const {
    return Row(index)->checkState(0) == Qt::Checked;
}

bool TSelectDevicesPage::RowSelected(int index) const {
    return Row(index)->isSelected();
}

bool TSelectDevicesPage::AnyRowChecked() const {
    for (int index = 0; index < RowCount(); ++index)
        if (RowChecked(index))
            return true;
    return false;
}

QString TSelectDevicesPage::SubItem(const QTreeWidgetItem *row, int subItem) {
    // Sub-item n is in column n+1, since column 0 holds the caption.
    return row->text(subItem + 1);
}

int32_t TSelectDevicesPage::RowCard(int index) const {
    // A card text that is not a number gives 0.
    return RowCardText(index).toInt();
}

QString TSelectDevicesPage::RowCardText(int index) const {
    return SubItem(Row(index), DeviceRowLayout::CardNumberSubItem);
}

QString TSelectDevicesPage::RowDriver(int index) const {
    return SubItem(Row(index), iDrvIndex);
}

QString TSelectDevicesPage::RowCaption(int index) const {
    return Row(index)->text(0);
}

QString TSelectDevicesPage::RowSerialText(int index) const {
    return SubItem(Row(index), DeviceRowLayout::SerialSubItem);
}

int32_t TSelectDevicesPage::RowChannel(int index) const {
    // The channel stored by AddDeviceRow in column 0's UserRole.
    return Row(index)->data(0, Qt::UserRole).toInt();
}

QString TSelectDevicesPage::RowFirmwareVersion(int index) const {
    return SubItem(Row(index), DeviceRowLayout::FirmwareVersionSubItem);
}

TOfferedVersion TSelectDevicesPage::RowNewFirmwareVersion(int index) const {
    const QTreeWidgetItem *row = Row(index);
    constexpr int column = DeviceRowLayout::NewFirmwareVersionSubItem + 1;
    // The text always comes from the new-version column. Number stays empty unless exactly three
    // stored numbers are found, as for a row whose offer had no number.
    TOfferedVersion offered{row->text(column).toStdString(), std::nullopt};
    const QList<qlonglong> number = row->data(column, Qt::UserRole).value<QList<qlonglong>>();
    if (number.size() == 3)
        offered.Number = TVersionNumber{number[0], number[1], number[2]};
    return offered;
}
