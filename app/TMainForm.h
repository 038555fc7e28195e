// The wizard window: instructions, device selection and firmware update pages over a bottom bar
// of navigation buttons.
#pragma once

#include "TExceptionHandler.h"
#include "THourglass.h"
#include "TProgrammingRun.h"
#include "TProgrammingView.h"
#include "TProgressLogBox.h"
#include "TRunReporter.h"

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QStyleOptionViewItem;
class QTreeWidgetItem;
class TCanLibrary;
class TDeviceChangeMonitor;
class TDeviceListView;
class TDocumentOpener;
class TMessageBox;
class TOrbelFlashLibrary;
class TPageControl;
class TRunLock;
class TShutdownInhibitor;
class TTamoFlashLibrary;
class TTone;
struct TDeviceReading;

// What the window works through; main.cpp hands the real libraries and desktop services,
// tests hand fakes and recorders. Each must outlive the window.
struct TMainFormServices {
    TCanLibrary &Can;
    TTamoFlashLibrary &TamoFlash;
    TOrbelFlashLibrary &OrbelFlash;
    TTone &Tone;
    TMessageBox &Messages;
    TDocumentOpener &Documents;
    // Keeps programming runs to one per machine; none (tests) leaves runs unlimited.
    TRunLock *RunLock = nullptr;
    // Holds off shutdown and sleep while a run programs devices; none (tests) holds nothing.
    TShutdownInhibitor *ShutdownInhibitor = nullptr;
};

// The window is the programming run's view; its log is Memo1. The run itself lives in the
// programming core.
class TMainForm : public QWidget, public TProgrammingView {
    Q_OBJECT
public:
    enum { ReadmePage = 0, SelectDevicesPage = 1, UpdatePage = 2 };

    explicit TMainForm(const TMainFormServices &services, QWidget *parent = nullptr);
    ~TMainForm() override;

    // Controls, under their layout names (also their object names).
    TPageControl *PageControl = nullptr;
    QWidget *ReadmeSheet = nullptr;
    QWidget *SelectDevicesSheet = nullptr;
    QWidget *UpdateSheet = nullptr;
    QLabel *Label5 = nullptr;
    QPlainTextEdit *ReadmeMemo = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label7 = nullptr;
    TDeviceListView *ListView = nullptr;
    // Over the empty list: why it is empty and what to try.
    QLabel *NoDevicesText = nullptr;
    QPushButton *RefreshBtn = nullptr;
    QPushButton *SelectAllBtn = nullptr;
    QPushButton *SelectNoneBtn = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *ProgramBtn = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *StatusText = nullptr;
    TProgressLogBox *Memo1 = nullptr;
    QPushButton *BackBtn = nullptr;
    QPushButton *NextBtn = nullptr;
    QPushButton *CloseBtn = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *ReadMe1 = nullptr;
    QAction *FlashLEDs1 = nullptr;
    QAction *RefreshAction = nullptr;
    QAction *SelectAllAction = nullptr;
    QAction *SelectNoneAction = nullptr;
    // In the log box's context menu.
    QAction *SaveLogAsAction = nullptr;
    // Icons 0 to 9 of the device rows.
    QList<QIcon> ImageListDevList;

    // While set, device-list refreshes do nothing; a programming run sets it for its duration.
    bool DoNotUpdateList = false;
    // Sub-item positions of the driver token and of the release-notes cell in every row.
    int iDrvIndex;
    int iRelNotesIndex;

    // Window and navigation.
    void FormShow();
    void NextBtnClick();
    void BackBtnClick();
    void CloseBtnClick();
    void PageControlChange();
    void UpdateNextButton();
    // Shows a page by the program's own navigation (no PageControlChange of its own).
    void ShowPage(int index);
    int PageIndex() const;
    // After a successful run: Enter answers Close, which is enabled, visible and focused.
    void MakeCloseTheDefault();
    // On the update page: "Ready to start programming..." and Start enabled while a row is
    // checked, "No devices are selected." and Start disabled otherwise. Once a worker has run,
    // Start stays disabled and the run's outcome stays shown.
    void UpdateProgramButton();
    // Puts the focus on the first control of the showing page, in the tab order.
    void FocusFirstControl();
    // The button that Enter answers now: the one the user put the focus on, else the default.
    QPushButton *EnterButton() const;

    // Instructions.
    void LoadReadme(const QString &fileName, QPlainTextEdit *memo);

    // Device list.
    void RefreshDeviceList() override;
    void RefreshBtnClick();
    void WMDeviceChange();
    void ListViewChange();
    void ListViewSelectItem(QTreeWidgetItem *item, bool selected);
    void ListViewDblClick();
    void SelectAllBtnClick();
    void SelectNoneBtnClick();
    void PopupMenu1Popup();
    void FlashLEDs1Click();
    void FlashSelectedLeds();
    // Follows device changes: every burst of events refreshes the list.
    void WatchDeviceChanges(TDeviceChangeMonitor &monitor);

    // Rows, by index in list order.
    int RowCount() const override;
    QTreeWidgetItem *Row(int index) const;
    bool RowChecked(int index) const override;
    bool RowSelected(int index) const;
    // A sub-item's text; sub-item i is list column i + 1.
    static QString SubItem(const QTreeWidgetItem *row, int subItem);
    int32_t RowCard(int index) const;
    QString RowDriver(int index) const override;
    int32_t RowChannel(int index) const override;
    QString RowCaption(int index) const override;
    QString RowSerialText(int index) const override;
    QString RowFirmwareVersion(int index) const override;
    TOfferedVersion RowNewFirmwareVersion(int index) const override;

    // Firmware catalogue: the FirmwareDirectory token of the set that fits a row's device, and
    // the version that set holds for a product number (empty when none is known).
    QString GetFirmwareDirectory(const QTreeWidgetItem *row);
    QString GetNewFirmwareVersion(const QString &dir, uint32_t low, uint32_t high) const;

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

    // Firmware update.
    void ProgramBtnClick();
    bool Programming() const { return Run.IsRunning(); }
    // The record and report of the last run.
    const TRunReporter &RunReport() const { return Reporter; }

    // The log box's context menu: the box's own commands and "Save Log As...".
    void Memo1ContextPopup(const QPoint &position);
    // Asks for a file and saves the whole log in it as plain text.
    void SaveLogAsClick();
    // Every line of the log box as the log holds it, carriage returns included.
    QStringList LogLines() const;

    // The programming run's view.
    void SetDoNotUpdateList(bool value) override;
    void SetCloseBtnEnabled(bool enabled) override;
    void SetHourglass(bool shown) override;
    void DisableBackAndProgram() override;
    void SetStatusText(const QString &text) override;
    void ProcessMessages() override;
    void ShowSuccessNavigation() override;
    void ShowInformation(const QString &text) override;
    void ShowError(const QString &text) override;
    QString RowCardText(int index) const override;
    void CloseWindow() override;

    TExceptionHandler &Exceptions() { return ExceptionHandler; }
    const TMainFormServices &Services() const { return Service; }

protected:
    // The "New firmware version" of a row being built, from the product number's halves read
    // for its channel. An exception out of it ends the refresh: the row keeps its caption and
    // sub-items but gets no new version, icon or channel.
    virtual TOfferedVersion NewFirmwareVersionFor(QTreeWidgetItem *row, uint32_t low,
                                                  uint32_t high);
    // Waits between LED steps; the window keeps drawing itself meanwhile, while input, timers
    // and device changes wait.
    virtual void Pause(int milliseconds);

    void showEvent(QShowEvent *event) override;
    // A close during a programming run waits for the run's end; the window then closes.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    QWidget *CreateReadmeSheet();
    QWidget *CreateSelectDevicesSheet();
    QWidget *CreateUpdateSheet();
    QWidget *CreateBottomBar();
    void CreateActions();
    void WireEvents();
    void SetTabOrder();
    // Every control that takes the focus, in the tab order.
    std::array<QWidget *, 10> TabOrder() const;
    void AddDeviceRow(const TDeviceReading &reading);
    static int AddSubItem(QTreeWidgetItem *row, const QString &text);
    static std::filesystem::path ReleaseNotesPath(const QString &dir);
    bool AnyRowChecked() const;
    bool TextBoxHasFocus() const;
    bool IsWindowShortcut(const QKeyEvent *event) const;
    void PressEnterButton();
    // Marks as default the button Enter answers, and no other.
    void UpdateDefaultButton();
    // Follows the focus: who put it where, and whether the control it left was disabled or
    // hidden under it.
    void ControlFocusIn(QWidget *control, Qt::FocusReason reason);
    // Waits, while the window keeps drawing itself (where a menu has just closed, for instance);
    // input, timers and device changes wait meanwhile.
    static void DrawWhileWaiting(int milliseconds);
    void ListViewSelectionChanged(const QList<QModelIndex> &selected,
                                  const QList<QModelIndex> &deselected);

    // Wraps a handler for a Qt connection: an exception out of it goes to the exception handler.
    template <class THandler> auto Guarded(THandler handler) {
        return [this, handler] { ExceptionHandler.Run(handler); };
    }

    TMainFormServices Service;
    TExceptionHandler ExceptionHandler;
    // Between the run and the log box: keeps each run's record and saves its report.
    TRunReporter Reporter;
    TProgrammingRun Run;
    // The run's hourglass, while it shows.
    std::optional<THourglass> RunHourglass;
    bool Shown = false;
    // The user put the focus where it is (Tab, a click, a mnemonic); otherwise the program did.
    bool FocusByUser = false;
    // The control that had the focus last.
    QPointer<QWidget> LastFocus;
    // The button Enter answers unless the user has put the focus on another: Next, or Close
    // after a successful run.
    QPushButton *DefaultBtn = nullptr;
    // A worker has run: Start stays disabled for good.
    bool WorkerRan = false;
    // LEDs are blinking; a device change meanwhile refreshes the list once they are done.
    bool FlashingLeds = false;
    bool DeviceChangedWhileFlashing = false;
};
