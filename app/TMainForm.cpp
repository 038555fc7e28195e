#include "TMainForm.h"

#include "DeviceIcons.h"
#include "ReadmeText.h"
#include "TCustomDrawDelegate.h"
#include "TDeviceListView.h"
#include "TPageControl.h"
#include "TProgressLogBox.h"
#include "TSteadyBox.h"

#include "AnsiText.h"
#include "ChannelReader.h"
#include "DeviceRow.h"
#include "EmptyListReason.h"
#include "FirmwareDirectory.h"
#include "FirmwareVersion.h"
#include "LedFlashing.h"
#include "OfferedFirmware.h"
#include "PackageLayout.h"
#include "TCanLibrary.h"
#include "TCurrentDirectory.h"
#include "TDeviceChangeMonitor.h"
#include "TDocumentOpener.h"
#include "THourglass.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyleOptionViewItem>
#include <QThread>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QStringList UiFamilies = {QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("DejaVu Sans")};
const QStringList FixedFamilies = {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                   QStringLiteral("DejaVu Sans Mono")};

QFont MakeFont(const QStringList &families, int pointSize, bool bold = false) {
    QFont font(families.front(), pointSize);
    font.setFamilies(families);
    font.setBold(bold);
    return font;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text, QSize size) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(size);
    // Enter is dealt out by the window (keyPressEvent): an auto-default button would also drop
    // its default mark whenever it loses the focus outside a dialog.
    button->setAutoDefault(false);
    return button;
}

bool IsPlainEnter(const QKeyEvent *event) {
    return (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
           (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

// Drawing goes on; the user's input, timers and device changes wait for their turn.
constexpr QEventLoop::ProcessEventsFlags DrawingOnly = QEventLoop::ExcludeUserInputEvents |
                                                       QEventLoop::ExcludeSocketNotifiers |
                                                       QEventLoop::X11ExcludeTimers;

QLabel *MakeLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

// Makes memo (a new text box when none is given) a text box of the window under parent.
QPlainTextEdit *MakeTextBox(QWidget *parent, const char *name, const QFont &font,
                            QPlainTextEdit *memo = nullptr) {
    if (memo)
        memo->setParent(parent);
    else
        memo = new QPlainTextEdit(parent);
    memo->setObjectName(QLatin1String(name));
    memo->setFont(font);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control; Enter stays in the box.
    memo->setTabChangesFocus(true);
    return memo;
}

// Keeps the list from repainting while it is rebuilt, on every exit.
class TListRepaintSuspended {
public:
    explicit TListRepaintSuspended(QWidget *list) : List(list) { List->setUpdatesEnabled(false); }
    ~TListRepaintSuspended() { List->setUpdatesEnabled(true); }
    TListRepaintSuspended(const TListRepaintSuspended &) = delete;
    TListRepaintSuspended &operator=(const TListRepaintSuspended &) = delete;

private:
    QWidget *List;
};

} // namespace

TMainForm::TMainForm(const TMainFormServices &services, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      // The log is made first: the programming run writes into it.
      Memo1(new TProgressLogBox), iDrvIndex(DeviceRowLayout::DriverSubItem),
      iRelNotesIndex(DeviceRowLayout::ReleaseNotesSubItem), Service(services),
      ExceptionHandler(services.Messages), Reporter(*this, *Memo1),
      Run(*this, Reporter, services.TamoFlash, services.OrbelFlash, services.Tone, services.RunLock,
          &Reporter, services.ShutdownInhibitor) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Velmora Firmware update"));
    setFont(MakeFont(UiFamilies, 8));
    setFixedSize(800, 433);
    ImageListDevList = LoadDeviceIcons();
    CreateControls();
    CreateActions();
    WireEvents();
    SetTabOrder();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm() {
    // The focus moves as the controls go; the window no longer follows it.
    for (QWidget *control : TabOrder())
        control->removeEventFilter(this);
    for (QWidget *area : {ReadmeMemo->viewport(), Memo1->viewport(), ListView->viewport()})
        area->removeEventFilter(this);
    // The controls go while the window is still whole: taking them down repaints and signals,
    // which reaches the window's own handlers and the list's drawing.
    while (!children().isEmpty())
        delete children().constFirst();
}

void TMainForm::CreateControls() {
    PageControl = new TPageControl(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(CreateReadmeSheet(), QStringLiteral("Readme"));
    PageControl->addTab(CreateSelectDevicesSheet(), QStringLiteral("Select Devices"));
    PageControl->addTab(CreateUpdateSheet(), QStringLiteral("Update Firmware"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl, 1);
    layout->addWidget(CreateBottomBar());
}

QWidget *TMainForm::CreateReadmeSheet() {
    ReadmeSheet = new QWidget;
    ReadmeSheet->setObjectName(QStringLiteral("ReadmeSheet"));
    auto *band = new QWidget(ReadmeSheet);
    band->setFixedHeight(41);
    Label5 = MakeLabel(band, "Label5", QStringLiteral("Firmware Update Instructions"));
    Label5->setFont(MakeFont(UiFamilies, 10, true));
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(8, 0, 8, 0);
    bandLayout->addWidget(Label5);

    ReadmeMemo = MakeTextBox(ReadmeSheet, "ReadmeMemo", MakeFont(FixedFamilies, 9));

    auto *layout = new QVBoxLayout(ReadmeSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(ReadmeMemo, 1);
    return ReadmeSheet;
}

QWidget *TMainForm::CreateSelectDevicesSheet() {
    SelectDevicesSheet = new QWidget;
    SelectDevicesSheet->setObjectName(QStringLiteral("SelectDevicesSheet"));
    auto *band = new QWidget(SelectDevicesSheet);
    band->setFixedHeight(41);
    Label1 =
        MakeLabel(band, "Label1", QStringLiteral("The following Velmora Hardware is available:"));
    Label1->setFont(MakeFont(UiFamilies, 10, true));
    Label7 = MakeLabel(band, "Label7", QStringLiteral("Right click device for more options."));
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(8, 3, 8, 3);
    bandLayout->setSpacing(1);
    bandLayout->addWidget(Label1);
    bandLayout->addWidget(Label7);

    ListView = new TDeviceListView(SelectDevicesSheet);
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
    // Inside the list, below its header, where the rows would be.
    NoDevicesText = MakeLabel(ListView->viewport(), "NoDevicesText", {});
    NoDevicesText->setGeometry(8, 8, 760, 40);
    NoDevicesText->setWordWrap(true);
    NoDevicesText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NoDevicesText->setAttribute(Qt::WA_TransparentForMouseEvents);
    NoDevicesText->hide();
    ListView->setHeaderLabels({QStringLiteral("Device"), QStringLiteral("Card number"),
                               QStringLiteral("Serial"), QStringLiteral("Firmware version"),
                               QStringLiteral("New firmware version"),
                               QStringLiteral("Release notes")});
    ListView->header()->setStretchLastSection(false);
    ListView->header()->setSectionsMovable(false);
    ListView->header()->setMinimumSectionSize(0);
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

    RefreshBtn = MakeButton(SelectDevicesSheet, "RefreshBtn", {}, {75, 25});
    SelectAllBtn = MakeButton(SelectDevicesSheet, "SelectAllBtn", {}, {75, 25});
    SelectNoneBtn = MakeButton(SelectDevicesSheet, "SelectNoneBtn", {}, {75, 25});
    Label2 = MakeLabel(SelectDevicesSheet, "Label2",
                       QStringLiteral("Select the device(s) you want to update, and click the "
                                      "Next button."));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 8, 8, 0);
    buttons->setSpacing(8);
    buttons->addWidget(RefreshBtn);
    buttons->addWidget(SelectAllBtn);
    buttons->addWidget(SelectNoneBtn);
    buttons->addSpacing(8);
    buttons->addWidget(Label2, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ReadMe1 = PopupMenu1->addAction(QStringLiteral("View release notes"));
    ReadMe1->setObjectName(QStringLiteral("ReadMe1"));
    PopupMenu1->addSeparator();
    FlashLEDs1 = PopupMenu1->addAction(QStringLiteral("Flash LEDs"));
    FlashLEDs1->setObjectName(QStringLiteral("FlashLEDs1"));

    auto *layout = new QVBoxLayout(SelectDevicesSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addWidget(ListView);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return SelectDevicesSheet;
}

QWidget *TMainForm::CreateUpdateSheet() {
    UpdateSheet = new QWidget;
    UpdateSheet->setObjectName(QStringLiteral("UpdateSheet"));
    ProgramBtn = MakeButton(UpdateSheet, "ProgramBtn", QStringLiteral("&Start Upgrade"), {100, 25});
    Label3 = MakeLabel(UpdateSheet, "Label3", QStringLiteral("Status:"));
    StatusText = MakeLabel(UpdateSheet, "StatusText", {});
    StatusText->setFont(MakeFont(UiFamilies, 10, true));
    StatusText->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusText->setFixedHeight(25);
    StatusText->setTextInteractionFlags(Qt::NoTextInteraction);

    MakeTextBox(UpdateSheet, "Memo1", MakeFont(FixedFamilies, 8), Memo1);
    Memo1->setFixedHeight(237);
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Text, QColor(0, 0, 128)); // navy
    Memo1->setPalette(palette);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(8, 12, 8, 0);
    top->setSpacing(8);
    top->addWidget(ProgramBtn);
    top->addSpacing(16);
    top->addWidget(Label3);
    // The status text changes while the page is laid out already: nothing else moves for it.
    top->addWidget(new TSteadyBox(StatusText, UpdateSheet), 1);

    auto *layout = new QVBoxLayout(UpdateSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addWidget(Memo1);
    return UpdateSheet;
}

QWidget *TMainForm::CreateBottomBar() {
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    bar->setFixedHeight(56);
    BackBtn = MakeButton(bar, "BackBtn", QStringLiteral("<< &Back"), {80, 25});
    NextBtn = MakeButton(bar, "NextBtn", QStringLiteral("&Next >>"), {80, 25});
    CloseBtn = MakeButton(bar, "CloseBtn", QStringLiteral("Close"), {80, 25});
    NextBtn->setDefault(true);
    DefaultBtn = NextBtn;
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

void TMainForm::CreateActions() {
    RefreshAction = new QAction(QStringLiteral("&Refresh"), this);
    RefreshAction->setObjectName(QStringLiteral("RefreshAction"));
    RefreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    SelectAllAction = new QAction(QStringLiteral("Select &All"), this);
    SelectAllAction->setObjectName(QStringLiteral("SelectAllAction"));
    SelectAllAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    SelectNoneAction = new QAction(QStringLiteral("Select N&one"), this);
    SelectNoneAction->setObjectName(QStringLiteral("SelectNoneAction"));
    for (QAction *action : {RefreshAction, SelectAllAction, SelectNoneAction}) {
        // The shortcuts belong to the window: every page, every control.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    SaveLogAsAction = new QAction(QStringLiteral("Save Log &As..."), this);
    SaveLogAsAction->setObjectName(QStringLiteral("SaveLogAsAction"));
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    RefreshBtn->setText(RefreshAction->text());
    SelectAllBtn->setText(SelectAllAction->text());
    SelectNoneBtn->setText(SelectNoneAction->text());

    // The text boxes and the list claim some keys for themselves; the window's commands win.
    // The window also follows the focus of every control, and what becomes of the buttons.
    for (QWidget *control : TabOrder())
        control->installEventFilter(this);
    // A click into a control that has the focus already puts it there anew, by the user.
    for (QWidget *area : {ReadmeMemo->viewport(), Memo1->viewport(), ListView->viewport()})
        area->installEventFilter(this);
}

void TMainForm::WireEvents() {
    connect(NextBtn, &QPushButton::clicked, this, Guarded([this] { NextBtnClick(); }));
    connect(BackBtn, &QPushButton::clicked, this, Guarded([this] { BackBtnClick(); }));
    connect(CloseBtn, &QPushButton::clicked, this, Guarded([this] { CloseBtnClick(); }));
    connect(PageControl, &QTabWidget::currentChanged, this,
            Guarded([this] { PageControlChange(); }));

    connect(RefreshAction, &QAction::triggered, this, Guarded([this] { RefreshBtnClick(); }));
    connect(SelectAllAction, &QAction::triggered, this, Guarded([this] { SelectAllBtnClick(); }));
    connect(SelectNoneAction, &QAction::triggered, this, Guarded([this] { SelectNoneBtnClick(); }));
    connect(RefreshBtn, &QPushButton::clicked, RefreshAction, &QAction::trigger);
    connect(SelectAllBtn, &QPushButton::clicked, SelectAllAction, &QAction::trigger);
    connect(SelectNoneBtn, &QPushButton::clicked, SelectNoneAction, &QAction::trigger);

    connect(ListView, &QTreeWidget::itemChanged, this, Guarded([this] { ListViewChange(); }));
    connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected, const QItemSelection &deselected) {
                ExceptionHandler.Run(
                    [&] { ListViewSelectionChanged(selected.indexes(), deselected.indexes()); });
            });
    connect(ListView, &TDeviceListView::DoubleClicked, this,
            Guarded([this] { ListViewDblClick(); }));
    connect(ListView, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        ExceptionHandler.Run([&] {
            PopupMenu1Popup();
            PopupMenu1->popup(ListView->viewport()->mapToGlobal(position));
        });
    });
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        ExceptionHandler.Run([&] { Memo1ContextPopup(position); });
    });
    connect(SaveLogAsAction, &QAction::triggered, this, Guarded([this] { SaveLogAsClick(); }));
    connect(ProgramBtn, &QPushButton::clicked, this, Guarded([this] { ProgramBtnClick(); }));
    connect(FlashLEDs1, &QAction::triggered, this, Guarded([this] { FlashLEDs1Click(); }));

    connect(ReadMe1, &QAction::triggered, this, Guarded([this] { ReadMe1Click(); }));
    connect(ListView, &QAbstractItemView::clicked, this, Guarded([this] { ListViewClick(); }));
    connect(ListView, &TDeviceListView::MouseMoved, this, Guarded([this] { ListViewMouseMove(); }));
    connect(ListView, &TDeviceListView::MouseLeft, this, Guarded([this] { ListViewMouseLeave(); }));
    ListView->setItemDelegate(new TCustomDrawDelegate(
        [this](const QModelIndex &cell, QStyleOptionViewItem &option) {
            ListViewCustomDrawSubItem(cell, option);
        },
        ListView));
}

std::array<QWidget *, 10> TMainForm::TabOrder() const {
    // The page area before the bottom bar; in the bar Next, Close, Back.
    return {ReadmeMemo, ListView,   RefreshBtn, SelectAllBtn, SelectNoneBtn,
            Memo1,      ProgramBtn, NextBtn,    CloseBtn,     BackBtn};
}

void TMainForm::SetTabOrder() {
    const auto order = TabOrder();
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// ---- Window and navigation ----

void TMainForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (Shown)
        return;
    Shown = true;
    ExceptionHandler.Run([this] { FormShow(); });
}

void TMainForm::FormShow() {
    DoNotUpdateList = false;
    RefreshDeviceList();
    Service.Can.canInitializeLibrary();
    PageControl->SetTabsVisible(false);
    ShowPage(ReadmePage);
    PageControlChange();
    ReadmeMemo->clear();
    LoadReadme(QStringLiteral("readme.txt"), ReadmeMemo);
    // The page area is no tab stop once its tabs are hidden: the focus starts in the
    // instructions, where Enter still moves on until the user clicks into them.
    FocusFirstControl();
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

void TMainForm::UpdateProgramButton() {
    if (PageIndex() != UpdatePage)
        return;
    const bool ready = AnyRowChecked() && !WorkerRan;
    ProgramBtn->setEnabled(ready);
    // During a run (its closing refresh included) and after a worker has run, the status text
    // is the run's.
    if (Programming() || WorkerRan)
        return;
    StatusText->setText(ready ? QStringLiteral("Ready to start programming...")
                              : QStringLiteral("No devices are selected."));
}

void TMainForm::FocusFirstControl() {
    const QWidget *page = PageControl->currentWidget();
    for (QWidget *control : TabOrder())
        if (page && page->isAncestorOf(control) && control->isEnabled() &&
            control->isVisibleTo(this) && (control->focusPolicy() & Qt::TabFocus)) {
            // Put there by the program, even when the focus is there already.
            FocusByUser = false;
            control->setFocus(Qt::OtherFocusReason);
            UpdateDefaultButton();
            return;
        }
}

void TMainForm::UpdateNextButton() {
    if (PageIndex() == SelectDevicesPage)
        NextBtn->setEnabled(AnyRowChecked());
}

void TMainForm::MakeCloseTheDefault() {
    DefaultBtn = CloseBtn;
    CloseBtn->setEnabled(true);
    CloseBtn->setVisible(true);
    CloseBtn->setFocus();
    UpdateDefaultButton();
}

QPushButton *TMainForm::EnterButton() const {
    if (FocusByUser) {
        // In a text box the user clicked into, Enter starts a new line.
        if (TextBoxHasFocus())
            return nullptr;
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()))
            return focused;
    }
    return DefaultBtn;
}

void TMainForm::PressEnterButton() {
    QPushButton *button = EnterButton();
    if (button && button->isVisible() && button->isEnabled())
        button->click();
}

void TMainForm::UpdateDefaultButton() {
    QPushButton *target = EnterButton();
    if (target && (!target->isEnabled() || !target->isVisibleTo(this)))
        target = nullptr;
    for (QPushButton *button :
         {RefreshBtn, SelectAllBtn, SelectNoneBtn, ProgramBtn, BackBtn, NextBtn, CloseBtn})
        button->setDefault(button == target);
}

void TMainForm::ControlFocusIn(QWidget *control, Qt::FocusReason reason) {
    QWidget *const left = LastFocus;
    LastFocus = control;
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // The toolkit hands the focus on along the tab order when the control that had it is
        // disabled or hidden; no button is to catch it that way.
        if (left && left != control && (!left->isEnabled() || !left->isVisibleTo(this))) {
            FocusFirstControl();
            return;
        }
        FocusByUser = true;
        break;
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        FocusByUser = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break; // back where it was, put there as it was
    default:
        FocusByUser = false;
        break;
    }
    UpdateDefaultButton();
}

bool TMainForm::TextBoxHasFocus() const {
    const QWidget *focus = focusWidget();
    return focus && (focus == ReadmeMemo || focus == Memo1 || ReadmeMemo->isAncestorOf(focus) ||
                     Memo1->isAncestorOf(focus));
}

void TMainForm::keyPressEvent(QKeyEvent *event) {
    // Enter presses the button EnterButton names, Esc the Close button; inside a text box the
    // user put the focus into, Esc does nothing.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (IsPlainEnter(event)) {
        event->accept();
        PressEnterButton();
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        event->accept();
        if (!(TextBoxHasFocus() && FocusByUser) && CloseBtn->isVisible() && CloseBtn->isEnabled())
            CloseBtn->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TMainForm::IsWindowShortcut(const QKeyEvent *event) const {
    const QKeySequence pressed(event->keyCombination());
    for (const QAction *action : {RefreshAction, SelectAllAction, SelectNoneAction})
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed)
            return true;
    return false;
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Left unaccepted, the override lets the window's shortcut run instead of the
        // control's key.
        if (IsWindowShortcut(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    case QEvent::KeyPress:
        // In a text box the program put the focus into, Enter moves on as anywhere else.
        if ((watched == ReadmeMemo || watched == Memo1) && !FocusByUser &&
            IsPlainEnter(static_cast<QKeyEvent *>(event))) {
            PressEnterButton();
            return true;
        }
        break;
    case QEvent::FocusIn:
        ControlFocusIn(static_cast<QWidget *>(watched),
                       static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::MouseButtonPress:
        FocusByUser = true;
        UpdateDefaultButton();
        break;
    case QEvent::EnabledChange:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        UpdateDefaultButton();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Instructions ----

void TMainForm::LoadReadme(const QString &fileName, QPlainTextEdit *memo) {
    const QStringList lines = ReadReadmeLines(fileName);
    if (lines.isEmpty())
        return;
    const QString text = lines.join(QLatin1Char('\n'));
    if (memo->document()->isEmpty())
        memo->setPlainText(text);
    else
        memo->appendPlainText(text);
}

// ---- Device list ----

void TMainForm::RefreshDeviceList() {
    if (DoNotUpdateList)
        return;
    const int32_t count = ReloadAndCountChannels(Service.Can);
    ListView->clear();
    {
        THourglass hourglass;
        TListRepaintSuspended repaintSuspended(ListView);
        // Rows made by the program are no change of the user's.
        const QSignalBlocker noItemEvents(ListView);
        NoDevicesText->hide();
        ReadDeviceChannels(Service.Can, count,
                           [this](const TDeviceReading &reading) { AddDeviceRow(reading); });
    }
    const QString reason = EmptyListReason(count, RowCount());
    NoDevicesText->setText(reason);
    NoDevicesText->setVisible(!reason.isEmpty());
    UpdateNextButton();
    // The checks are gone: Start follows them.
    UpdateProgramButton();
}

int TMainForm::AddSubItem(QTreeWidgetItem *row, const QString &text) {
    const int position = row->columnCount() - 1;
    row->setText(position + 1, text);
    return position;
}

void TMainForm::AddDeviceRow(const TDeviceReading &reading) {
    auto *row = new QTreeWidgetItem;
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
    row->setText(0, reading.Caption);
    ListView->addTopLevelItem(row);

    AddSubItem(row, reading.CardText());
    AddSubItem(row, reading.SerialText());
    AddSubItem(row, reading.FirmwareVersion);
    const int newVersionIndex = AddSubItem(row, QString());
    iRelNotesIndex = AddSubItem(row, DeviceRowLayout::ReleaseNotesText);
    iDrvIndex = AddSubItem(row, reading.Driver);

    const TOfferedVersion offered =
        NewFirmwareVersionFor(row, reading.ProductLow, reading.ProductHigh);
    row->setText(newVersionIndex + 1, QString::fromStdString(offered.Text));
    // The version as numbers, from where the text came from, for the run's verification.
    if (offered.Number)
        row->setData(newVersionIndex + 1, Qt::UserRole,
                     QVariant::fromValue(QList<qlonglong>{
                         offered.Number->Major, offered.Number->Minor, offered.Number->Build}));
    row->setIcon(0, ImageListDevList.value(reading.ImageIndex));
    row->setData(0, Qt::UserRole, reading.Channel);
}

TOfferedVersion TMainForm::NewFirmwareVersionFor(QTreeWidgetItem *row, uint32_t low,
                                                 uint32_t high) {
    const int32_t card = SubItem(row, DeviceRowLayout::CardNumberSubItem).toInt();
    return OfferedFirmware(Service.TamoFlash, Service.OrbelFlash, SubItem(row, iDrvIndex), card,
                           low, high)
        .Version;
}

QString TMainForm::GetFirmwareDirectory(const QTreeWidgetItem *row) {
    const QByteArray driver = AnsiText::Encode(SubItem(row, iDrvIndex));
    const int32_t card = SubItem(row, DeviceRowLayout::CardNumberSubItem).toInt();
    return QString::fromStdString(
        ::GetFirmwareDirectory(Service.TamoFlash, Service.OrbelFlash, driver.toStdString(), card));
}

QString TMainForm::GetNewFirmwareVersion(const QString &dir, uint32_t low, uint32_t high) const {
    return QString::fromStdString(::GetNewFirmwareVersion(dir.toStdString(), low, high));
}

void TMainForm::RefreshBtnClick() {
    RefreshDeviceList();
}

void TMainForm::WMDeviceChange() {
    // The window draws itself while LEDs blink, but the library stays the blinking's own.
    if (FlashingLeds) {
        DeviceChangedWhileFlashing = true;
        return;
    }
    RefreshDeviceList();
}

void TMainForm::WatchDeviceChanges(TDeviceChangeMonitor &monitor) {
    connect(&monitor, &TDeviceChangeMonitor::DeviceChanged, this,
            Guarded([this] { WMDeviceChange(); }));
}

void TMainForm::ListViewChange() {
    UpdateNextButton();
    UpdateProgramButton();
}

void TMainForm::ListViewSelectionChanged(const QList<QModelIndex> &selected,
                                         const QList<QModelIndex> &deselected) {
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

void TMainForm::ListViewSelectItem(QTreeWidgetItem *item, bool selected) {
    if (selected)
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void TMainForm::ListViewDblClick() {
    if (ListView->selectedItems().isEmpty())
        return;
    for (int index = 0; index < RowCount(); ++index)
        Row(index)->setCheckState(0, Row(index)->isSelected() ? Qt::Checked : Qt::Unchecked);
    NextBtnClick();
}

void TMainForm::SelectAllBtnClick() {
    for (int index = 0; index < RowCount(); ++index) {
        Row(index)->setSelected(true);
        Row(index)->setCheckState(0, Qt::Checked);
    }
}

void TMainForm::SelectNoneBtnClick() {
    for (int index = 0; index < RowCount(); ++index) {
        Row(index)->setSelected(false);
        Row(index)->setCheckState(0, Qt::Unchecked);
    }
}

void TMainForm::PopupMenu1Popup() {
    const bool anySelected = !ListView->selectedItems().isEmpty();
    ReadMe1->setEnabled(anySelected);
    FlashLEDs1->setEnabled(anySelected);
}

void TMainForm::FlashLEDs1Click() {
    FlashSelectedLeds();
}

void TMainForm::DrawWhileWaiting(int milliseconds) {
    // Polled, as no timer may wake the wait: timers wait too.
    constexpr qint64 PollMs = 10;
    const QDeadlineTimer deadline(milliseconds);
    for (;;) {
        QCoreApplication::processEvents(DrawingOnly);
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(std::min(left, PollMs)));
    }
}

void TMainForm::FlashSelectedLeds() {
    THourglass hourglass;
    std::vector<int32_t> channels;
    for (int index = 0; index < RowCount(); ++index)
        if (RowChecked(index))
            channels.push_back(RowChannel(index));
    {
        const QScopedValueRollback flashing(FlashingLeds, true);
        // The menu goes, and the window is drawn whole where it was, before the devices blink.
        constexpr int SettleMs = 50;
        PopupMenu1->hide();
        repaint();
        DrawWhileWaiting(SettleMs);
        FlashLeds(Service.Can, channels, [this](int milliseconds) { Pause(milliseconds); });
    }
    if (DeviceChangedWhileFlashing) {
        DeviceChangedWhileFlashing = false;
        WMDeviceChange();
    }
}

void TMainForm::Pause(int milliseconds) {
    DrawWhileWaiting(milliseconds);
}

// ---- Release notes ----

namespace {
QLatin1String Latin1(std::string_view text) {
    return QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

std::filesystem::path TMainForm::ReleaseNotesPath(const QString &dir) {
    // The package folder's own bytes: its name need not be UTF-8.
    std::filesystem::path path = TCurrentDirectory::Get();
    if (dir != Latin1(PackageLayout::CurrentDir))
        path /= dir.toStdString();
    return path / std::string(PackageLayout::ReleaseNotes);
}

void TMainForm::ShowReleaseNotes(const QString &dir) {
    const std::filesystem::path path = ReleaseNotesPath(dir);
    if (!Service.Documents.Open(path))
        Service.Messages.ShowError(
            QStringLiteral("The release notes %1 cannot be shown: no program is set up to open "
                           "documents on this desktop. Install xdg-utils, or open the file with "
                           "a text editor.")
                .arg(QDir::toNativeSeparators(
                    QFile::decodeName(QByteArray::fromStdString(path.native())))));
}

bool TMainForm::ReleaseNotesCellUnderMouse(QTreeWidgetItem *&row) const {
    const QWidget *viewport = ListView->viewport();
    const QPoint point = viewport->mapFromGlobal(QCursor::pos());
    // Off the list (a button held down and dragged away) no row is under the pointer, not even
    // one scrolled out of sight that would lie there.
    if (!viewport->rect().contains(point) || !ListView->itemAt(point))
        return false;
    const QModelIndex cell = ListView->indexAt(point);
    if (!cell.isValid() || cell.column() != ReleaseNotesColumn)
        return false;
    row = ListView->itemFromIndex(cell);
    return row != nullptr;
}

void TMainForm::ListViewCustomDrawSubItem(const QModelIndex &cell,
                                          QStyleOptionViewItem &option) const {
    if (cell.column() == iRelNotesIndex + 1)
        option.palette.setColor(QPalette::Text, QColor(0, 0, 255));
}

void TMainForm::ListViewMouseMove() {
    QTreeWidgetItem *row = nullptr;
    if (ReleaseNotesCellUnderMouse(row))
        ListView->viewport()->setCursor(Qt::PointingHandCursor);
    else
        ListView->viewport()->unsetCursor();
}

void TMainForm::ListViewMouseLeave() {
    // No move comes once the pointer is off the list, so the hand must go now.
    ListView->viewport()->unsetCursor();
}

void TMainForm::ListViewClick() {
    QTreeWidgetItem *row = nullptr;
    if (ReleaseNotesCellUnderMouse(row))
        ShowReleaseNotes(GetFirmwareDirectory(row));
}

void TMainForm::ReadMe1Click() {
    // The first selected row in list order, whichever was selected first.
    for (int index = 0; index < RowCount(); ++index)
        if (RowSelected(index)) {
            ShowReleaseNotes(GetFirmwareDirectory(Row(index)));
            return;
        }
}

// ---- Rows ----

int TMainForm::RowCount() const {
    return ListView->topLevelItemCount();
}

QTreeWidgetItem *TMainForm::Row(int index) const {
    return ListView->topLevelItem(index);
}

bool TMainForm::RowChecked(int index) const {
    return Row(index)->checkState(0) == Qt::Checked;
}

bool TMainForm::RowSelected(int index) const {
    return Row(index)->isSelected();
}

QString TMainForm::SubItem(const QTreeWidgetItem *row, int subItem) {
    return row->text(subItem + 1);
}

int32_t TMainForm::RowCard(int index) const {
    return SubItem(Row(index), DeviceRowLayout::CardNumberSubItem).toInt();
}

QString TMainForm::RowDriver(int index) const {
    return SubItem(Row(index), iDrvIndex);
}

QString TMainForm::RowCaption(int index) const {
    return Row(index)->text(0);
}

QString TMainForm::RowSerialText(int index) const {
    return SubItem(Row(index), DeviceRowLayout::SerialSubItem);
}

int32_t TMainForm::RowChannel(int index) const {
    return Row(index)->data(0, Qt::UserRole).toInt();
}

QString TMainForm::RowFirmwareVersion(int index) const {
    return SubItem(Row(index), DeviceRowLayout::FirmwareVersionSubItem);
}

TOfferedVersion TMainForm::RowNewFirmwareVersion(int index) const {
    const QTreeWidgetItem *row = Row(index);
    constexpr int column = DeviceRowLayout::NewFirmwareVersionSubItem + 1;
    TOfferedVersion offered{row->text(column).toStdString(), std::nullopt};
    const QList<qlonglong> number = row->data(column, Qt::UserRole).value<QList<qlonglong>>();
    if (number.size() == 3)
        offered.Number = TVersionNumber{number[0], number[1], number[2]};
    return offered;
}

bool TMainForm::AnyRowChecked() const {
    for (int index = 0; index < RowCount(); ++index)
        if (RowChecked(index))
            return true;
    return false;
}

// ---- Firmware update ----

void TMainForm::ProgramBtnClick() {
    Run.Run();
}

void TMainForm::closeEvent(QCloseEvent *event) {
    if (!Run.QueryClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TMainForm::SetDoNotUpdateList(bool value) {
    DoNotUpdateList = value;
}

void TMainForm::SetCloseBtnEnabled(bool enabled) {
    CloseBtn->setEnabled(enabled);
}

void TMainForm::DisableBackAndProgram() {
    WorkerRan = true;
    BackBtn->setEnabled(false);
    ProgramBtn->setEnabled(false);
}

void TMainForm::SetHourglass(bool shown) {
    if (shown)
        RunHourglass.emplace();
    else
        RunHourglass.reset();
}

void TMainForm::SetStatusText(const QString &text) {
    StatusText->setText(text);
}

void TMainForm::ProcessMessages() {
    QCoreApplication::processEvents();
}

void TMainForm::ShowSuccessNavigation() {
    BackBtn->hide();
    NextBtn->hide();
    MakeCloseTheDefault();
}

void TMainForm::ShowInformation(const QString &text) {
    Service.Messages.ShowInformation(text);
}

void TMainForm::ShowError(const QString &text) {
    Service.Messages.ShowError(text);
}

QString TMainForm::RowCardText(int index) const {
    return SubItem(Row(index), DeviceRowLayout::CardNumberSubItem);
}

void TMainForm::CloseWindow() {
    // After the run's handler has returned (and after any message it raised is shown).
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

QStringList TMainForm::LogLines() const {
    return Memo1->Lines();
}

void TMainForm::Memo1ContextPopup(const QPoint &position) {
    QMenu *menu = Memo1->createStandardContextMenu(position);
    menu->setObjectName(QStringLiteral("Memo1Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addAction(SaveLogAsAction);
    menu->popup(Memo1->viewport()->mapToGlobal(position));
}

void TMainForm::SaveLogAsClick() {
    QFileDialog dialog(this, QStringLiteral("Save Log As"));
    dialog.setObjectName(QStringLiteral("SaveLogDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(QStringLiteral("velmora-firmware-update-log.txt"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const QString error = SaveLogText(LogLines(), path);
    if (!error.isEmpty())
        Service.Messages.ShowError(QStringLiteral("The log could not be saved: %1").arg(error));
}
