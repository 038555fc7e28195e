// The wizard window: the instructions, device selection and firmware update pages over a bottom
// bar of navigation buttons. Each page is a class of its own (TReadmePage, TSelectDevicesPage,
// TUpdatePage) and the keyboard and focus rules are TKeyboardRules'; the window makes them, wires
// them together and moves between the pages. Its members keep the names of the pages' controls
// and handlers, which stand for what the pages do.
#pragma once

#include "RunJournal.h"
#include "TExceptionHandler.h"
#include "TMainFormServices.h"
#include "TPackageSealCheck.h"
#include "TProgressLogBox.h"
#include "TReadmePage.h"
#include "TSelectDevicesPage.h"
#include "TUpdatePage.h"

#include <QIcon>
#include <QList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidgetItem;
class TDeviceChangeMonitor;
class TDeviceListView;
class TKeyboardRules;
class TPageControl;

class TMainForm : public QWidget {
    Q_OBJECT
    // Made before the pages, which work through them.
    TMainFormServices Service;
    TExceptionHandler ExceptionHandler;

public:
    enum { ReadmePage = 0, SelectDevicesPage = 1, UpdatePage = 2 };

    explicit TMainForm(const TMainFormServices &services, QWidget *parent = nullptr);
    ~TMainForm() override;

    // The pages, under their layout names (also their object names).
    TReadmePage *const ReadmeSheet;
    TSelectDevicesPage *const SelectDevicesSheet;
    TUpdatePage *const UpdateSheet;

    // The window's own controls.
    TPageControl *PageControl = nullptr;
    QPushButton *BackBtn = nullptr;
    QPushButton *NextBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

    // The pages' controls, under their layout names.
    QLabel *const Label5 = ReadmeSheet->Label5;
    QPlainTextEdit *const ReadmeMemo = ReadmeSheet->ReadmeMemo;
    QLabel *const NotAPackageText = ReadmeSheet->NotAPackageText;
    QPushButton *const OpenPackageBtn = ReadmeSheet->OpenPackageBtn;
    QLabel *const Label1 = SelectDevicesSheet->Label1;
    QLabel *const Label7 = SelectDevicesSheet->Label7;
    TDeviceListView *const ListView = SelectDevicesSheet->ListView;
    QLabel *const NoDevicesText = SelectDevicesSheet->NoDevicesText;
    QPushButton *const RefreshBtn = SelectDevicesSheet->RefreshBtn;
    QPushButton *const SelectAllBtn = SelectDevicesSheet->SelectAllBtn;
    QPushButton *const SelectNoneBtn = SelectDevicesSheet->SelectNoneBtn;
    QLabel *const Label2 = SelectDevicesSheet->Label2;
    QPushButton *const ProgramBtn = UpdateSheet->ProgramBtn;
    QLabel *const Label3 = UpdateSheet->Label3;
    QLabel *const StatusText = UpdateSheet->StatusText;
    TProgressLogBox *const Memo1 = UpdateSheet->Memo1;
    QMenu *const PopupMenu1 = SelectDevicesSheet->PopupMenu1;
    QAction *const ReadMe1 = SelectDevicesSheet->ReadMe1;
    QAction *const FlashLEDs1 = SelectDevicesSheet->FlashLEDs1;
    QAction *const PastRuns1 = SelectDevicesSheet->PastRuns1;
    QAction *const RefreshAction = SelectDevicesSheet->RefreshAction;
    QAction *const SelectAllAction = SelectDevicesSheet->SelectAllAction;
    QAction *const SelectNoneAction = SelectDevicesSheet->SelectNoneAction;
    QAction *const SaveLogAsAction = UpdateSheet->SaveLogAsAction;
    const QList<QIcon> &ImageListDevList = SelectDevicesSheet->ImageListDevList;

    // The device page's state, under the window's names.
    bool &DoNotUpdateList = SelectDevicesSheet->DoNotUpdateList;
    const int &iDrvIndex = SelectDevicesSheet->iDrvIndex;
    const int &iRelNotesIndex = SelectDevicesSheet->iRelNotesIndex;

    // Window and navigation.
    void FormShow();
    void NextBtnClick();
    void BackBtnClick();
    void CloseBtnClick();
    void PageControlChange();
    // Only on the device page: Next enabled exactly while a row is checked.
    void UpdateNextButton();
    // Shows a page by the program's own navigation (no PageControlChange of its own).
    void ShowPage(int index);
    int PageIndex() const;
    // After a successful run: Enter answers Close, which is enabled, visible and focused.
    void MakeCloseTheDefault();
    // Only on the update page: Start and the status follow the check marks
    // (TUpdatePage::UpdateProgramButton).
    void UpdateProgramButton();
    // Puts the focus on the first control of the showing page, in the tab order.
    void FocusFirstControl();
    // The button that Enter answers now: the one the user put the focus on, else the default.
    QPushButton *EnterButton() const;
    // Refreshes the device list on device changes: every burst of events, once.
    void WatchDeviceChanges(TDeviceChangeMonitor &monitor);
    // Tells of the runs a start found cut off, in one message box. Where the newest left devices
    // undone, the box offers "Update Them Again": accepted, the device page opens with exactly
    // those of them checked that are attached, and the next run resumes that run; the box names
    // those that are not attached.
    void TellOfInterruptedRuns(const std::vector<TInterruptedRun> &runs);

    // ---- What the pages do, under the window's names ----

    // Instructions.
    void LoadReadme(const QString &fileName, QPlainTextEdit *memo) {
        TReadmePage::LoadReadme(fileName, memo);
    }

    // Device list.
    void RefreshDeviceList() { SelectDevicesSheet->RefreshDeviceList(); }
    void WMDeviceChange() { SelectDevicesSheet->WMDeviceChange(); }
    void SelectAllBtnClick() { SelectDevicesSheet->SelectAllBtnClick(); }
    void SelectNoneBtnClick() { SelectDevicesSheet->SelectNoneBtnClick(); }

    // Rows, by index in list order.
    int RowCount() const { return SelectDevicesSheet->RowCount(); }
    QTreeWidgetItem *Row(int index) const { return SelectDevicesSheet->Row(index); }
    bool RowChecked(int index) const { return SelectDevicesSheet->RowChecked(index); }
    bool RowSelected(int index) const { return SelectDevicesSheet->RowSelected(index); }
    int32_t RowCard(int index) const { return SelectDevicesSheet->RowCard(index); }
    QString RowDriver(int index) const { return SelectDevicesSheet->RowDriver(index); }
    int32_t RowChannel(int index) const { return SelectDevicesSheet->RowChannel(index); }
    QString RowFirmwareVersion(int index) const {
        return SelectDevicesSheet->RowFirmwareVersion(index);
    }

    // Firmware catalogue.
    QString GetFirmwareDirectory(const QTreeWidgetItem *row) {
        return SelectDevicesSheet->GetFirmwareDirectory(row);
    }

    // Release notes.
    static constexpr int ReleaseNotesColumn = TSelectDevicesPage::ReleaseNotesColumn;
    void ReadMe1Click() { SelectDevicesSheet->ReadMe1Click(); }

    // Firmware update; UpdateSheet is the programming run's view.
    void ProgramBtnClick() { UpdateSheet->ProgramBtnClick(); }
    bool Programming() const { return UpdateSheet->Programming(); }
    const TRunReporter &RunReport() const { return UpdateSheet->RunReport(); }
    void SetStatusText(const QString &text) { UpdateSheet->SetStatusText(text); }
    // A signal that would end the program came while a run held the signals: the run stops after
    // the device being written and the window then closes; without a run it closes now.
    void StopSignalReceived(int signal) { UpdateSheet->StopSignalReceived(signal); }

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
    void setVisible(bool visible) override;
    // Paints the window as soon as the display shows it.
    void PaintOnceShown();
    // A close during a programming run waits for the run's end; the window then closes.
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Checks the package's seal anew: at the start and for another package folder.
    void CheckPackageSeal();

    void CreateControls();
    QWidget *CreateBottomBar();
    void WireEvents();

    std::unique_ptr<TKeyboardRules> Keys;
    TPackageSealCheck *SealCheck = nullptr;
    bool Shown = false;
    // Shown, and FormShow is still to come.
    bool FormShowDue = false;
};
