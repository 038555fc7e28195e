#include "TMainForm.h"

#include "Guarded.h"
#include "TDeviceListView.h"
#include "TKeyboardRules.h"
#include "TPageControl.h"
#include "WindowControls.h"

#include "RunResume.h"
#include "SafeText.h"
#include "TCanLibrary.h"
#include "TCurrentDirectory.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <QEventLoop>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

// Ends a wait once the window it watches is exposed.
class TExposeWatch : public QObject {
public:
    explicit TExposeWatch(QEventLoop &loop) : Loop(loop) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose)
            Loop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop &Loop;
};

} // namespace

TMainForm::TMainForm(const TMainFormServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      Service(services), ExceptionHandler(services.Messages),
      ReadmeSheet(new TReadmePage(Service, ExceptionHandler)),
      SelectDevicesSheet(new TSelectDevicesPage(
          Service, ExceptionHandler,
          [this](QTreeWidgetItem *row, uint32_t low, uint32_t high) {
              return NewFirmwareVersionFor(row, low, high);
          },
          [this](int milliseconds) { Pause(milliseconds); })),
      UpdateSheet(new TUpdatePage(Service, ExceptionHandler, *SelectDevicesSheet)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(tr("Velmora Firmware update"));
    setFont(UiFont(8));
    setFixedSize(800, 433);
    CreateControls();
    // The list's shortcuts belong to the window: every page, every control.
    addActions({RefreshAction, SelectAllAction, SelectNoneAction});
    // The page area before the bottom bar; in the bar Next, Close, Back.
    Keys = std::make_unique<TKeyboardRules>(
        *this, *PageControl,
        QList<QWidget *>{OpenPackageBtn, ReadmeMemo, ListView, RefreshBtn, SelectAllBtn,
                         SelectNoneBtn, Memo1, ProgramBtn, NextBtn, CloseBtn, BackBtn},
        *NextBtn, *CloseBtn);
    SealCheck = new TPackageSealCheck(Service.Signatures, Service.RequireSealed, this);
    connect(SealCheck, &TPackageSealCheck::TextChanged, this,
            [this] { ReadmeSheet->ShowSeal(SealCheck->Text()); });
    UpdateSheet->WatchPackageSeal(*SealCheck);
    WireEvents();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm() {
    // The focus moves as the controls go; the rules no longer follow it, and the pages' requests
    // no longer reach the window.
    Keys.reset();
    ReadmeSheet->disconnect(this);
    SelectDevicesSheet->disconnect(this);
    UpdateSheet->disconnect(this);
    // The controls go while the window is still whole: taking them down repaints and signals,
    // which reaches the pages' handlers and the list's drawing.
    while (!children().isEmpty())
        delete children().constFirst();
}

void TMainForm::CreateControls() {
    PageControl = new TPageControl(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(ReadmeSheet, tr("Readme"));
    PageControl->addTab(SelectDevicesSheet, tr("Select Devices"));
    PageControl->addTab(UpdateSheet, tr("Update Firmware"));
    // The tabs are hidden: each page is named for assistive technology by its caption.
    for (int page = 0; page < PageControl->count(); ++page)
        PageControl->widget(page)->setAccessibleName(PageControl->tabText(page));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl, 1);
    layout->addWidget(CreateBottomBar());
}

QWidget *TMainForm::CreateBottomBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setFixedHeight(56);
    BackBtn = MakeButton(bar, "BackBtn", tr("<< &Back"), {80, 25});
    NextBtn = MakeButton(bar, "NextBtn", tr("&Next >>"), {80, 25});
    CloseBtn = MakeButton(bar, "CloseBtn", tr("Close"), {80, 25});
    // Read without the arrows that only draw the way.
    BackBtn->setAccessibleName(tr("Back"));
    BackBtn->setAccessibleDescription(tr("Goes back to the previous page"));
    NextBtn->setAccessibleName(tr("Next"));
    NextBtn->setAccessibleDescription(tr("Goes on to the next page"));
    CloseBtn->setAccessibleDescription(tr("Closes the program"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(BackBtn);
    layout->addWidget(NextBtn);
    layout->addSpacing(16);
    layout->addWidget(CloseBtn);
    return bar;
}

void TMainForm::WireEvents() {
    connect(NextBtn, &QPushButton::clicked, this,
            Guarded(ExceptionHandler, [this] { NextBtnClick(); }));
    connect(BackBtn, &QPushButton::clicked, this,
            Guarded(ExceptionHandler, [this] { BackBtnClick(); }));
    connect(CloseBtn, &QPushButton::clicked, this,
            Guarded(ExceptionHandler, [this] { CloseBtnClick(); }));
    connect(PageControl, &QTabWidget::currentChanged, this,
            Guarded(ExceptionHandler, [this] { PageControlChange(); }));

    // Another package folder: its devices' sets are others, and the focus starts over.
    connect(ReadmeSheet, &TReadmePage::PackageOpened, this, Guarded(ExceptionHandler, [this] {
                CheckPackageSeal();
                RefreshDeviceList();
                FocusFirstControl();
            }));

    // The device page's check marks decide Next and Start; its double click moves on.
    connect(SelectDevicesSheet, &TSelectDevicesPage::ChecksChanged, this,
            Guarded(ExceptionHandler, [this] {
                UpdateNextButton();
                UpdateProgramButton();
            }));
    connect(SelectDevicesSheet, &TSelectDevicesPage::MoveOnRequested, this,
            Guarded(ExceptionHandler, [this] { NextBtnClick(); }));
    connect(SelectDevicesSheet, &TSelectDevicesPage::RunResumeChosen, this,
            [this](const TResumedRun &run) { UpdateSheet->ResumeNextRun(run); });

    // What the programming run asks of the bottom bar.
    connect(UpdateSheet, &TUpdatePage::CloseBtnEnableRequested, this,
            [this](bool enabled) { CloseBtn->setEnabled(enabled); });
    connect(UpdateSheet, &TUpdatePage::BackBtnDisableRequested, this,
            [this] { BackBtn->setEnabled(false); });
    connect(UpdateSheet, &TUpdatePage::SuccessNavigationRequested, this, [this] {
        BackBtn->hide();
        NextBtn->hide();
        MakeCloseTheDefault();
    });
}

void TMainForm::TellOfInterruptedRuns(const std::vector<TInterruptedRun> &runs) {
    if (runs.empty())
        return;
    QString text = InterruptedRunsMessage(runs, InterruptedRunsInABox);
    const std::optional<TResumableRun> resumable = ResumableRun(runs);
    if (!resumable) {
        Service.Messages.ShowError(text);
        return;
    }
    const std::vector<std::optional<size_t>> found =
        FindAttached(resumable->Devices, SelectDevicesSheet->ListedDevices());
    std::vector<int> rows;
    for (const std::optional<size_t> &row : found)
        if (row)
            rows.push_back(int(*row));
    if (rows.empty()) {
        QStringList lines = LeftOutLines(*resumable, found);
        lines.prepend(tr("None of the devices left undone is attached now."));
        Service.Messages.ShowError(text + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')));
        return;
    }
    QStringList lines = ResumeNotes(*resumable, found, QDir::currentPath());
    lines.prepend(runs.size() > 1 ? tr("Update Them Again checks the devices that the run started "
                                       "%1 left undone, on the device page.")
                                        .arg(QLocale::system().toString(resumable->Run.Started,
                                                                        QLocale::ShortFormat))
                                  : tr("Update Them Again checks them on the device page."));
    text += QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'));
    if (!Service.Messages.Offer(text, tr("Update Them Again"), tr("Not Now")))
        return;
    SelectDevicesSheet->CheckOnlyRows(rows);
    UpdateSheet->ResumeNextRun(resumable->Run);
    ShowPage(SelectDevicesPage);
    PageControlChange();
    FocusFirstControl();
}

void TMainForm::WatchDeviceChanges(TDeviceChangeMonitor &monitor) {
    SelectDevicesSheet->WatchDeviceChanges(monitor);
}

TOfferedVersion TMainForm::NewFirmwareVersionFor(QTreeWidgetItem *row, uint32_t low,
                                                 uint32_t high) {
    return SelectDevicesSheet->OfferedVersionFor(row, low, high);
}

void TMainForm::Pause(int milliseconds) {
    TSelectDevicesPage::DrawWhileWaiting(milliseconds);
}

// ---- Window and navigation ----

void TMainForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (Shown)
        return;
    Shown = true;
    FormShowDue = true;
}

void TMainForm::setVisible(bool visible) {
    // The show event comes before the display has the window: the first list is read once the
    // window is on the display.
    QWidget::setVisible(visible);
    if (!visible || !std::exchange(FormShowDue, false))
        return;
    // Reading the first list may wait on a library up to its call timeout: the person sees the
    // window before it is read, and the hourglass while it is.
    PaintOnceShown();
    ExceptionHandler.Run([this] { FormShow(); });
    // What FormShow changed (the tabs hidden, the instructions) is laid out before show returns,
    // as it was when the window was laid out after it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void TMainForm::PaintOnceShown() {
    QWindow *const window = windowHandle();
    if (window == nullptr)
        return;
    if (!window->isExposed()) {
        // The display shows a window once it has exposed it; that takes a moment, at most a
        // second here.
        QEventLoop loop;
        TExposeWatch watch(loop);
        window->installEventFilter(&watch);
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        window->removeEventFilter(&watch);
    }
    repaint();
}

void TMainForm::CheckPackageSeal() {
    SealCheck->Start(TCurrentDirectory::Get());
}

void TMainForm::FormShow() {
    // On a worker while the list is read: Start waits for its result.
    CheckPackageSeal();
    DoNotUpdateList = false;
    RefreshDeviceList();
    Service.Can.canInitializeLibrary();
    PageControl->SetTabsVisible(false);
    ShowPage(ReadmePage);
    PageControlChange();
    ReadmeSheet->ShowInstructions();
    // The page area is no tab stop once its tabs are hidden: the focus starts in the
    // instructions, where Enter still moves on until the user clicks into them.
    FocusFirstControl();
}

void TMainForm::closeEvent(QCloseEvent *event) {
    if (!UpdateSheet->QueryClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainForm::keyPressEvent(QKeyEvent *event) {
    if (!Keys->WindowKeyPress(event))
        QWidget::keyPressEvent(event);
}

void TMainForm::ShowPage(int index) {
    const QSignalBlocker byCode(PageControl);
    PageControl->setCurrentIndex(index);
}

int TMainForm::PageIndex() const {
    return PageControl->currentIndex();
}

void TMainForm::NextBtnClick() {
    ShowPage(std::min(PageIndex() + 1, PageControl->count() - 1));
    PageControlChange();
    FocusFirstControl();
}

void TMainForm::BackBtnClick() {
    ShowPage(std::max(PageIndex() - 1, 0));
    PageControlChange();
    FocusFirstControl();
}

void TMainForm::CloseBtnClick() {
    close();
}

void TMainForm::PageControlChange() {
    NextBtn->setEnabled(PageIndex() < PageControl->count() - 1);
    BackBtn->setEnabled(PageIndex() > 0);
    UpdateNextButton();
    UpdateProgramButton();
}

void TMainForm::UpdateNextButton() {
    if (PageIndex() == SelectDevicesPage)
        NextBtn->setEnabled(SelectDevicesSheet->AnyRowChecked());
}

void TMainForm::UpdateProgramButton() {
    if (PageIndex() == UpdatePage)
        UpdateSheet->UpdateProgramButton();
}

void TMainForm::FocusFirstControl() {
    Keys->FocusFirstControl();
}

void TMainForm::MakeCloseTheDefault() {
    Keys->MakeTheDefault(*CloseBtn);
}

QPushButton *TMainForm::EnterButton() const {
    return Keys->EnterButton();
}
