// The update page (UpdateSheet): "&Start Upgrade", the status text and the log box (Memo1) with its
// context menu. It owns the programming run and is the run's view: the rows the run walks are the
// device page's; what the run asks of the window's bottom bar goes out as requests the window
// wires to its navigation.
#pragma once

#include "TMainFormServices.h"

#include "THourglass.h"
#include "TProgrammingView.h"
#include "TReportedRun.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <optional>

class QAction;
class QLabel;
class QPoint;
class QPushButton;
class TExceptionHandler;
class TProgressLogBox;
class TRunTable;
class TSelectDevicesPage;
class TPackageSealCheck;

class TUpdatePage : public QWidget, public TProgrammingView {
    Q_OBJECT
public:
    // The run reads its rows from devices, which must outlive the page.
    TUpdatePage(const TMainFormServices &services, TExceptionHandler &exceptions,
                TSelectDevicesPage &devices, QWidget *parent = nullptr);
    ~TUpdatePage() override;

    // Controls, under their layout names (also their object names). The log is made first: the
    // programming run writes into it.
    TProgressLogBox *Memo1 = nullptr;
    QPushButton *ProgramBtn = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *StatusText = nullptr;
    // Above the log: the run's devices, and under them "Device 2 of 5" and the time the run has
    // taken.
    TRunTable *RunTable = nullptr;
    QLabel *RunProgressText = nullptr;
    // In the log box's context menu.
    QAction *SaveLogAsAction = nullptr;

    // Refused, with the reason in an error box and the status text, while the package's seal is
    // being checked or when the package fails it.
    void ProgramBtnClick();
    // The package's seal decides whether Start runs; the run's report names it, and a device
    // whose set changed since the check is not written.
    void WatchPackageSeal(const TPackageSealCheck &seal);
    bool Programming() const { return Wired.Run.IsRunning(); }
    // Asked when the window is about to close: false while a run goes on, which then closes the
    // window once it has ended.
    bool QueryClose() { return Wired.Run.QueryClose(); }
    // A signal that would end the program came while a run held the signals: the run stops after
    // the device being written and then closes the window; without a run it closes now.
    void StopSignalReceived(int signal);
    // "Ready to start programming..." and Start enabled while a row is checked, "No devices are
    // selected." and Start disabled otherwise. Once a worker has run, Start stays disabled and
    // the run's outcome stays shown.
    void UpdateProgramButton();
    // The record and report of the last run.
    const TRunReporter &RunReport() const { return Wired.Reporter; }
    // The next run programs devices of this interrupted run again, and its report says so.
    void ResumeNextRun(const TResumedRun &run) { Wired.Reporter.SetResumes(run); }
    // Where each device of the last run stands: the run tells it each step, and the run's log
    // passes through it to the log box (the benchmarks drive it as a run would).
    const TRunProgress &RunProgress() const { return Wired.Progress; }
    TRunProgress &RunProgress() { return Wired.Progress; }
    // The run table shows the checked rows as the plan of the next run; during a run it shows
    // the run and changes nothing.
    void ShowPlan();

    // The log box's context menu: the box's own commands and "Save Log As...".
    void Memo1ContextPopup(const QPoint &position);
    // Asks for a file and saves the whole log in it as plain text.
    void SaveLogAsClick();
    // Every line of the log box as the log holds it, carriage returns included.
    QStringList LogLines() const;

    // ---- The programming run's view ----
    void SetDoNotUpdateList(bool value) override;
    void SetCloseBtnEnabled(bool enabled) override;
    void SetHourglass(bool shown) override;
    void DisableBackAndProgram() override;
    void SetStatusText(const QString &text) override;
    void ProcessMessages() override;
    void ShowSuccessNavigation() override;
    void ShowInformation(const QString &text) override;
    void ShowError(const QString &text) override;
    int RowCount() const override;
    bool RowChecked(int index) const override;
    QString RowCardText(int index) const override;
    QString RowDriver(int index) const override;
    QString RowCaption(int index) const override;
    QString RowSerialText(int index) const override;
    int32_t RowChannel(int index) const override;
    QString RowFirmwareVersion(int index) const override;
    TOfferedVersion RowNewFirmwareVersion(int index) const override;
    void RefreshDeviceList() override;
    void CloseWindow() override;

signals:
    // What the run asks of the window's bottom bar (the view's SetCloseBtnEnabled,
    // DisableBackAndProgram and ShowSuccessNavigation).
    void CloseBtnEnableRequested(bool enabled);
    void BackBtnDisableRequested();
    void SuccessNavigationRequested();

private:
    void WireEvents();
    void WireProgress();
    // One device of the run, as the progress has it, into its row of the table.
    void ShowDeviceProgress(int index);
    void UpdateRunProgressText();
    // The run's progress on the taskbar entry, where the desktop shows it.
    void ShowTaskbarProgress();

    TMainFormServices Service;
    TExceptionHandler &Exceptions;
    TSelectDevicesPage &Devices;
    // The run, its reporter and its progress, between the run and the log box; the progress is
    // where each device stands, for the run table.
    TReportedRun Wired;
    const TPackageSealCheck *Seal = nullptr;
    // Ticks the run's elapsed time while a run goes.
    QTimer ElapsedTicks;
    // The table shows a run (the last one, or the one going on), not a plan.
    bool TableShowsRun = false;
    // The device and step the table last showed.
    int ShownIndex = -1;
    TDeviceStage ShownStage = TDeviceStage::Waiting;
    // The per cent the taskbar entry shows; -1: none.
    int TaskbarPercent = -1;
    // The run's hourglass, while it shows.
    std::optional<THourglass> RunHourglass;
    // A worker has run: Start stays disabled for good.
    bool WorkerRan = false;
};
