// The device page (SelectDevicesSheet): the list of attached devices with a check box a row, the
// buttons and commands over it (Refresh, Select All, Select None), the row menu (release notes,
// LED flashing), the release-notes cells, and the reason an empty list is empty.
//
// The page reads and writes the rows; what the check marks mean for the wizard's buttons is the
// window's: the page tells it by ChecksChanged, and asks it to move on by MoveOnRequested.
#pragma once

#include "TMainFormServices.h"

#include "RunRecord.h"
#include "VersionNumber.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QModelIndex;
class QPushButton;
class QStyleOptionViewItem;
class QTreeWidgetItem;
class TDeviceChangeMonitor;
class TDeviceListView;
class TExceptionHandler;
struct TDeviceReading;

class TSelectDevicesPage : public QWidget {
    Q_OBJECT
public:
    // The "New firmware version" of a row being built, from the product number's halves read for
    // its channel; may throw, which ends the refresh.
    using TNewVersionLookup =
        std::function<TOfferedVersion(QTreeWidgetItem *row, uint32_t low, uint32_t high)>;
    // Waits between LED steps.
    using TPause = std::function<void(int milliseconds)>;

    // The window hands in the lookup and the wait it uses (its own hooks, which tests replace);
    // OfferedVersionFor and DrawWhileWaiting are what they do unless replaced.
    TSelectDevicesPage(const TMainFormServices &services, TExceptionHandler &exceptions,
                       TNewVersionLookup newVersion, TPause pause, QWidget *parent = nullptr);
    ~TSelectDevicesPage() override;

    // Controls, under their layout names (also their object names).
    QLabel *Label1 = nullptr;
    QLabel *Label7 = nullptr;
    TDeviceListView *ListView = nullptr;
    // Over the empty list: why it is empty and what to try.
    QLabel *NoDevicesText = nullptr;
    QPushButton *RefreshBtn = nullptr;
    QPushButton *SelectAllBtn = nullptr;
    QPushButton *SelectNoneBtn = nullptr;
    QLabel *Label2 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *ReadMe1 = nullptr;
    QAction *FlashLEDs1 = nullptr;
    // The selected device's past runs, from the saved reports.
    QAction *PastRuns1 = nullptr;
    // The list's commands, shown on its buttons. Their shortcuts belong to the window, which
    // takes them in.
    QAction *RefreshAction = nullptr;
    QAction *SelectAllAction = nullptr;
    QAction *SelectNoneAction = nullptr;
    // Icons 0 to 9 of the device rows.
    QList<QIcon> ImageListDevList;

    // While set, device-list refreshes do nothing; a programming run sets it for its duration.
    bool DoNotUpdateList = false;
    // Sub-item positions of the driver token and of the release-notes cell in every row.
    int iDrvIndex;
    int iRelNotesIndex;

    // Device list.
    void RefreshDeviceList();
    void RefreshBtnClick();
    void WMDeviceChange();
    void ListViewChange();
    void ListViewSelectItem(QTreeWidgetItem *item, bool selected);
    void ListViewDblClick();
    void SelectAllBtnClick();
    void SelectNoneBtnClick();
    // Checks and selects exactly these rows, and no other.
    void CheckOnlyRows(const std::vector<int> &rows);
    void PopupMenu1Popup();
    void FlashLEDs1Click();
    void FlashSelectedLeds();
    // Shows the past runs of the first selected row's device in a dialog over the window.
    void PastRuns1Click();
    // Follows device changes: every burst of events refreshes the list.
    void WatchDeviceChanges(TDeviceChangeMonitor &monitor);

    // Rows, by index in list order.
    int RowCount() const;
    QTreeWidgetItem *Row(int index) const;
    bool RowChecked(int index) const;
    bool RowSelected(int index) const;
    bool AnyRowChecked() const;
    // A sub-item's text; sub-item i is list column i + 1.
    static QString SubItem(const QTreeWidgetItem *row, int subItem);
    int32_t RowCard(int index) const;
    QString RowCardText(int index) const;
    QString RowDriver(int index) const;
    int32_t RowChannel(int index) const;
    QString RowCaption(int index) const;
    QString RowSerialText(int index) const;
    QString RowFirmwareVersion(int index) const;
    TOfferedVersion RowNewFirmwareVersion(int index) const;
    // Every row as the device list shows it, in list order.
    std::vector<TListedDevice> ListedDevices() const;

    // Firmware catalogue: the FirmwareDirectory token of the set that fits a row's device, and
    // the version that set holds for a product number (empty when none is known).
    QString GetFirmwareDirectory(const QTreeWidgetItem *row);
    QString GetNewFirmwareVersion(const QString &dir, uint32_t low, uint32_t high) const;
    // The offered version of a row being built, through the package's catalogue.
    TOfferedVersion OfferedVersionFor(const QTreeWidgetItem *row, uint32_t low,
                                      uint32_t high) const;
    // Why the last row built has no offer (a flash library that crashed or hung), or empty.
    mutable QString OfferProblem;

    // Release notes.
    // The list column of the release-notes cell that the pointer is tested against; column 0 is
    // the caption, so this is sub-item 4 of the row layout.
    static constexpr int ReleaseNotesColumn = 5;
    // Has the desktop open the ReleaseNotes.txt of a firmware set; dir is a FirmwareDirectory
    // token. What the opening program makes of it (a missing file) is its own affair; a desktop
    // without any opener is said in an error box naming the file.
    void ShowReleaseNotes(const QString &dir);
    // True, with the row, while the mouse pointer is over a row's release-notes cell.
    bool ReleaseNotesCellUnderMouse(QTreeWidgetItem *&row) const;
    // Draws the release-notes cell of every row with blue text.
    void ListViewCustomDrawSubItem(const QModelIndex &cell, QStyleOptionViewItem &option) const;
    // The hand cursor over a release-notes cell, the normal one elsewhere.
    void ListViewMouseMove();
    void ListViewMouseLeave();
    void ListViewClick();
    void ReadMe1Click();

    // Waits, while the window keeps drawing itself (where a menu has just closed, for instance);
    // input, timers and device changes wait meanwhile.
    static void DrawWhileWaiting(int milliseconds);

signals:
    // The check marks may have changed: the rows were rebuilt, or a row changed.
    void ChecksChanged();
    // "Update Them Again" in a device's past runs checked the devices the run left undone: the
    // next run takes it up.
    void RunResumeChosen(const TResumedRun &run);
    // A double click checked the selected rows: the wizard moves on.
    void MoveOnRequested();

private:
    QWidget *CreateBand();
    QLayout *CreateButtons();
    void CreateMenuAndActions();
    void WireEvents();
    void AddDeviceRow(const TDeviceReading &reading);
    static int AddSubItem(QTreeWidgetItem *row, const QString &text);
    // What assistive technology reads for a row: the device, its serial, its firmware and what
    // the package offers it.
    static QString RowSummary(const QString &caption, const QString &serial,
                              const QString &firmware, const QString &offered);
    static std::filesystem::path ReleaseNotesPath(const QString &dir);
    void ListViewSelectionChanged(const QList<QModelIndex> &selected,
                                  const QList<QModelIndex> &deselected);

    TMainFormServices Service;
    TExceptionHandler &Exceptions;
    TNewVersionLookup NewFirmwareVersionFor;
    TPause Pause;
    // LEDs are blinking; a device change meanwhile refreshes the list once they are done.
    bool FlashingLeds = false;
    bool DeviceChangedWhileFlashing = false;
};
