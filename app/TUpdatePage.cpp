#include "TUpdatePage.h"

#include "Guarded.h"
#include "TProgressLogBox.h"
#include "TRunTable.h"
#include "TSelectDevicesPage.h"
#include "TSteadyBox.h"
#include "WindowControls.h"

#include "ProgressVerdicts.h"
#include "RunPlan.h"
#include "TDesktopNotifier.h"
#include "TMessageBox.h"
#include "TPackageSealCheck.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPushButton>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

TUpdatePage::TUpdatePage(const TMainFormServices &services, TExceptionHandler &exceptions,
                         TSelectDevicesPage &devices, QWidget *parent)
    : QWidget(parent), Memo1(new TProgressLogBox), Service(services), Exceptions(exceptions),
      Devices(devices),
      Wired(*this, *Memo1, services.TamoFlash, services.OrbelFlash, services.Tone, services.RunLock,
            services.StopSignals, services.ShutdownInhibitor, services.FlashHost) {
    setObjectName(QStringLiteral("UpdateSheet"));
    ProgramBtn = MakeButton(this, "ProgramBtn", tr("&Start Upgrade"), {100, 25});
    Label3 = MakeLabel(this, "Label3", tr("Status:"));
    StatusText = MakeLabel(this, "StatusText", {});
    StatusText->setFont(UiFont(10, true));
    StatusText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusText->setFixedHeight(25);
    StatusText->setTextInteractionFlags(Qt::NoTextInteraction);
    // Its name is its text, which changes with the run: each change is heard as a change of name.
    StatusText->setAccessibleDescription(tr("Status"));
    Label3->setBuddy(StatusText);
    ProgramBtn->setAccessibleDescription(tr("Programs every checked device, one after the other"));

    MakeTextBox(this, "Memo1", FixedFont(8), Memo1);
    Memo1->setAccessibleName(tr("Log"));
    Memo1->setAccessibleDescription(
        tr("The devices' progress while they are programmed; its context menu saves it"));
    Memo1->setFixedHeight(237);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 128)); // navy
    Memo1->setPalette(palette);

    RunProgressText = MakeLabel(this, "RunProgressText", {});
    RunProgressText->setTextInteractionFlags(Qt::NoTextInteraction);
    RunProgressText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Its name is its text, as the status text's: each new device or step is heard.
    RunProgressText->setAccessibleDescription(tr("Progress of the run"));

    // "Device 2 of 5" beside the status, so that the table between them and the log has the
    // height of five rows.
    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 8, 8, 0);
    top->setSpacing(8);
    top->addWidget(ProgramBtn);
    top->addSpacing(16);
    top->addWidget(Label3);
    // The status text changes while the page is laid out already: nothing else moves for it.
    top->addWidget(new TSteadyBox(StatusText, this), 3);
    // It changes every second during a run: nothing else moves for it either.
    top->addWidget(new TSteadyBox(RunProgressText, this), 2);

    RunTable = new TRunTable(this);
    RunTable->setFont(UiFont(8));
    auto *run = new QVBoxLayout;
    run->setContentsMargins(8, 0, 8, 0);
    run->setSpacing(0);
    run->addWidget(RunTable, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addLayout(run, 1);
    layout->addWidget(Memo1);

    SaveLogAsAction = new QAction(tr("Save Log &As..."), this);
    SaveLogAsAction->setObjectName(QStringLiteral("SaveLogAsAction"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    WireEvents();
    WireProgress();
}

TUpdatePage::~TUpdatePage() {
    // The controls go while the page is still whole: taking them down repaints and signals,
    // which reaches the page's own handlers.
    while (!children().isEmpty())
        delete children().constFirst();
}

void TUpdatePage::WireEvents() {
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        Exceptions.Run([&] { Memo1ContextPopup(position); });
    });
    connect(SaveLogAsAction, &QAction::triggered, this,
            Guarded(Exceptions, [this] { SaveLogAsClick(); }));
    connect(ProgramBtn, &QPushButton::clicked, this,
            Guarded(Exceptions, [this] { ProgramBtnClick(); }));
}

void TUpdatePage::WireProgress() {
    // The table is the run's view: what goes wrong in it must not reach the run.
    Wired.Progress.RunStarting = [this] {
        Exceptions.Run([this] {
            ShowPlan();
            TableShowsRun = true;
            TaskbarPercent = -1;
            ShowTaskbarProgress();
            ElapsedTicks.start();
            UpdateRunProgressText();
        });
    };
    Wired.Progress.DeviceChanged = [this](int index) {
        Exceptions.Run([this, index] {
            ShowDeviceProgress(index);
            ShowTaskbarProgress();
        });
    };
    Wired.Progress.OutcomeDecided = [this](bool success) {
        Exceptions.Run([this, success] {
            if (Service.Taskbar != nullptr)
                Service.Taskbar->SetProgress(false, 1);
            TaskbarPercent = -1;
            UpdateRunProgressText();
            // Someone who looks at the window sees the outcome there.
            if (Service.Notifier != nullptr && !window()->isActiveWindow())
                Service.Notifier->Notify(
                    success ? QCoreApplication::translate("ProgrammingRun", "Success!")
                            : QCoreApplication::translate("ProgrammingRun", "Failure!"),
                    VerdictCounts(Wired.Reporter.LastRun()), !success);
        });
    };
    Wired.Progress.ListVerified = [this] {
        Exceptions.Run([this] {
            ShowVerdicts(Wired.Progress, Wired.Reporter.LastRun());
            ElapsedTicks.stop();
            UpdateRunProgressText();
        });
    };
    ElapsedTicks.setInterval(1000);
    connect(&ElapsedTicks, &QTimer::timeout, this, [this] { UpdateRunProgressText(); });
}

void TUpdatePage::ShowPlan() {
    std::vector<TPlanEntry> plan;
    std::vector<QIcon> icons;
    const int count = Devices.RowCount();
    for (int row = 0; row < count; ++row)
        if (Devices.RowChecked(row)) {
            plan.push_back(PlanEntryOfRow(*this, row));
            icons.push_back(Devices.Row(row)->icon(0));
        }
    RunTable->ShowPlan(plan, icons);
    TableShowsRun = false;
    UpdateRunProgressText();
}

void TUpdatePage::ShowDeviceProgress(int index) {
    const TDeviceProgress &device = Wired.Progress.Devices().at(size_t(index));
    // A row checked during the run gets its row from the list as it is now.
    TPlanEntry entry;
    QIcon icon;
    if (RunTable->TableRowOf(device.Row) < 0 && device.Row < Devices.RowCount()) {
        entry = PlanEntryOfRow(*this, device.Row);
        icon = Devices.Row(device.Row)->icon(0);
    }
    entry.Row = device.Row;
    const int row = RunTable->ShowDevice(entry, icon, device);
    // A new percentage moves the row's bar only; the row comes into view, and the line under
    // the table changes, as the run moves on to a device or a step.
    if (device.Stage == ShownStage && index == ShownIndex)
        return;
    ShownStage = device.Stage;
    ShownIndex = index;
    if (index == Wired.Progress.Current())
        RunTable->scrollToItem(RunTable->item(row, TRunTable::DeviceColumn));
    UpdateRunProgressText();
}

void TUpdatePage::ShowTaskbarProgress() {
    if (Service.Taskbar == nullptr || !Wired.Progress.Running())
        return;
    // Whole per cent only: the taskbar is told of a change, not of every piece.
    const int percent = int(Wired.Progress.Overall() * 100);
    if (percent == TaskbarPercent)
        return;
    TaskbarPercent = percent;
    Service.Taskbar->SetProgress(true, percent / 100.0);
}

void TUpdatePage::UpdateRunProgressText() {
    QString text;
    if (TableShowsRun) {
        const qint64 seconds = Wired.Progress.ElapsedMs() / 1000;
        // Once the run has ended, how far it got: a run stopped at its second device of four
        // says so, not "Device 4 of 4" from its restart pass.
        text = (Wired.Progress.Running() ? tr("Device %1 of %2, %3:%4 elapsed")
                                               .arg(std::max(Wired.Progress.Position(), 1))
                                               .arg(Wired.Progress.Count())
                                         : tr("Programmed %1 of %2, %3:%4 elapsed")
                                               .arg(Wired.Progress.CalledCount())
                                               .arg(Wired.Progress.Count()))
                   .arg(seconds / 60)
                   .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else if (RunTable->rowCount() == 0) {
        text = tr("No devices are selected.");
    } else {
        text =
            RunTable->rowCount() == 1 ? tr("1 device") : tr("%1 devices").arg(RunTable->rowCount());
    }
    if (RunProgressText->text() != text)
        RunProgressText->setText(text);
}

void TUpdatePage::ProgramBtnClick() {
    if (Seal != nullptr && !Programming()) {
        if (const QString refused = Seal->Refusal(); !refused.isEmpty()) {
            SetStatusText(tr("Not started: the package's seal does not allow it."));
            Service.Messages.ShowError(refused);
            return;
        }
        Wired.Reporter.SetSeal(Seal->Result().Record());
    }
    Wired.Run.Run();
}

void TUpdatePage::WatchPackageSeal(const TPackageSealCheck &seal) {
    Seal = &seal;
    Wired.Run.GuardPackage([this](std::string_view set) { return Seal->ChangedSince(set); });
}

void TUpdatePage::UpdateProgramButton() {
    const bool ready = Devices.AnyRowChecked() && !WorkerRan;
    ProgramBtn->setEnabled(ready);
    if (!Programming())
        ShowPlan();
    // During a run (its closing refresh included) and after a worker has run, the status text
    // is the run's.
    if (Programming() || WorkerRan)
        return;
    SetStatusText(ready ? tr("Ready to start programming...") : tr("No devices are selected."));
}

// ---- The log box ----

QStringList TUpdatePage::LogLines() const {
    return Memo1->Lines();
}

void TUpdatePage::Memo1ContextPopup(const QPoint &position) {
    QMenu *menu = Memo1->createStandardContextMenu(position);
    menu->setObjectName(QStringLiteral("Memo1Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(SaveLogAsAction);
    menu->popup(Memo1->viewport()->mapToGlobal(position));
}

void TUpdatePage::SaveLogAsClick() {
    // Over the window, as any dialog of the window.
    QFileDialog dialog(window(), tr("Save Log As"));
    dialog.setObjectName(QStringLiteral("SaveLogDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({tr("Text files (*.txt)"), tr("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(QStringLiteral("velmora-firmware-update-log.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const QString error = SaveLogText(LogLines(), path);
    if (!error.isEmpty())
        Service.Messages.ShowError(tr("The log could not be saved: %1").arg(error));
}

// ---- The programming run's view ----

void TUpdatePage::SetDoNotUpdateList(bool value) {
    Devices.DoNotUpdateList = value;
}

void TUpdatePage::SetCloseBtnEnabled(bool enabled) {
    emit CloseBtnEnableRequested(enabled);
}

void TUpdatePage::SetHourglass(bool shown) {
    if (shown)
        RunHourglass.emplace();
    else
        RunHourglass.reset();
}

void TUpdatePage::DisableBackAndProgram() {
    WorkerRan = true;
    emit BackBtnDisableRequested();
    ProgramBtn->setEnabled(false);
}

void TUpdatePage::SetStatusText(const QString &text) {
    if (StatusText->text() == text)
        return;
    // Its accessible name is its text: the label tells assistive technology of each new status
    // as a change of name, once a change (the AT-SPI test hears them).
    StatusText->setText(text);
}

void TUpdatePage::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TUpdatePage::ShowSuccessNavigation() {
    emit SuccessNavigationRequested();
}

void TUpdatePage::ShowInformation(const QString &text) {
    Service.Messages.ShowInformation(text);
}

void TUpdatePage::ShowError(const QString &text) {
    Service.Messages.ShowError(text);
}

int TUpdatePage::RowCount() const {
    return Devices.RowCount();
}

bool TUpdatePage::RowChecked(int index) const {
    return Devices.RowChecked(index);
}

QString TUpdatePage::RowCardText(int index) const {
    return Devices.RowCardText(index);
}

QString TUpdatePage::RowDriver(int index) const {
    return Devices.RowDriver(index);
}

QString TUpdatePage::RowCaption(int index) const {
    return Devices.RowCaption(index);
}

QString TUpdatePage::RowSerialText(int index) const {
    return Devices.RowSerialText(index);
}

int32_t TUpdatePage::RowChannel(int index) const {
    return Devices.RowChannel(index);
}

QString TUpdatePage::RowFirmwareVersion(int index) const {
    return Devices.RowFirmwareVersion(index);
}

TOfferedVersion TUpdatePage::RowNewFirmwareVersion(int index) const {
    return Devices.RowNewFirmwareVersion(index);
}

void TUpdatePage::RefreshDeviceList() {
    Devices.RefreshDeviceList();
}

void TUpdatePage::StopSignalReceived(int signal) {
    if (!Wired.Run.RequestStop(signal))
        window()->close();
}

void TUpdatePage::CloseWindow() {
    // After the run's handler has returned (and after any message it raised is shown).
    QMetaObject::invokeMethod(window(), &QWidget::close, Qt::QueuedConnection);
}
