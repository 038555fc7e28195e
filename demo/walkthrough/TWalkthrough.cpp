/*
 * Drives the main form through its three pages with key presses and mouse clicks, in the order Run
 * sets: instructions, a failing run, a succeeding run, then closing. A failed check goes through
 * Fail, which ends the echoed log line, stops the modal timer and throws TWalkthroughError out of
 * Run. Code that runs inside the window's own calls (the modal timer, log changes, deferred
 * picture saves) cannot throw, so it appends to Problems instead. CheckProblems turns those into a
 * failure after each page wait, each run and the close. A 20 ms timer answers each new message
 * box, and edits to the log decide when the picture of a run under way is taken.
 */
#include "TWalkthrough.h"

#include "TLogEcho.h"
#include "TWatchdog.h"
#include "WindowPicture.h"

#include "TDeviceListView.h"
#include "TMainForm.h"
#include "TRunTable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTreeWidgetItem>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

// Limits for the polling waits: a page change or the window hiding gets 5 s and the window
// becoming active gets 10 s; past either limit the walkthrough fails.
constexpr int PageTimeoutMs = 5000;
constexpr int WindowTimeoutMs = 10000;

// The demo bench's device without firmware in the demo package: its run fails.
const QString DeviceWithoutFirmware = QStringLiteral("Velmora Leaf SemiPro HS");

// The demo bench's devices that the demo package has firmware for and whose update verifies, as
// a person checks them: the first by clicking their line, the others by clicking their check
// box. The Orbel Pro Logger shows a version too, but the package has no image for it yet; the
// Leaf Light HS's firmware version cannot be read, so its update cannot be verified; either
// would fail the run.
struct TDeviceToCheck {
    // Compared exactly with the text in the first column of a device row.
    const char *Name;
    // True clicks the row's check box; false clicks the row itself, to the right of the box.
    bool ByCheckBox;
};
// RunThatSucceeds checks these in this order, and FindRow fails the walkthrough if any of them is
// not listed.
const TDeviceToCheck DevicesToCheck[] = {{"Velmora Orbel USB HS", false},
                                         {"Velmora Orbel Pro 2xHS", false},
                                         {"Velmora Orbel PCIe 4xHS", false},
                                         {"Velmora Leaf Dune 2xHS", true},
                                         {"Velmora Leaf Dune 2xHS v2", true}};

// The pictures, in the order they are taken.
const QString InstructionsPicture = QStringLiteral("1-instructions.png");
// Each name is joined to the picture folder; saving a name again moves it to the end of Saved
// rather than adding a second entry.
const QString FailurePicture = QStringLiteral("2-failure.png");
const QString DevicesPicture = QStringLiteral("3-devices.png");
const QString PlanPicture = QStringLiteral("4-plan.png");
const QString ProgrammingPicture = QStringLiteral("5-programming.png");
const QString SuccessPicture = QStringLiteral("6-success.png");

// LogChanged takes the run picture only once at least this many log lines begin with "Programming
// card ", so during the third device.
constexpr int RunPictureDevice = 3;

// Always ends the line and flushes, so narration is not held back behind later output such as a
// failure written to stderr.
void Print(std::FILE *out, const QString &text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), out);
    std::fflush(out);
}

} // namespace

// The log document is watched twice: the echo copies it to stdout with a bar prefix, and
// LogChanged looks for the moment to take the run picture.
TWalkthrough::TWalkthrough(TMainForm &form, TWatchdog &watchdog, QString pictureFolder)
    : Form(form), Watchdog(watchdog), Folder(std::move(pictureFolder)) {
    Echo = new TLogEcho(*Form.Memo1->document(), stdout, QStringLiteral("    | "));
    // As a child of this object the echo is deleted with it, which the defaulted destructor relies
    // on.
    Echo->setParent(this);
    connect(Form.Memo1->document(), &QTextDocument::contentsChanged, this,
            &TWalkthrough::LogChanged);
    // A message box runs its own event loop inside the window's call, and this timer still fires
    // there, which is how boxes get answered while a click has not returned.
    ModalTimer.setInterval(20ms);
    connect(&ModalTimer, &QTimer::timeout, this, &TWalkthrough::AnswerModalWidget);
}

TWalkthrough::~TWalkthrough() = default;

// The timer runs across all four stages because any of them may raise a message box; when a stage
// throws, Fail has already stopped it.
void TWalkthrough::Run() {
    ModalTimer.start();
    ShowInstructions();
    RunThatFails();
    RunThatSucceeds();
    CloseTheWindow();
    ModalTimer.stop();
}

// ---- The walk ----

void TWalkthrough::ShowInstructions() {
    // Each Step names the stage for the watchdog's time-out message.
    Step(QStringLiteral("showing the window"));
    Say(QStringLiteral("Starting the wizard in %1").arg(QDir::currentPath()));
    Form.show();
    if (!QTest::qWaitForWindowActive(&Form, WindowTimeoutMs))
        Fail(QStringLiteral("The window never became active."));
    WaitForPage(TMainForm::ReadmePage, QStringLiteral("the instructions page"));
    // The window shows a line of its own when there is no readme.txt; the firmware sets would be
    // missing too.
    if (!QFileInfo::exists(QStringLiteral("readme.txt")))
        Fail(QStringLiteral("There is no readme.txt in %1: start the walkthrough inside the demo "
                            "firmware package.")
                 .arg(QDir::currentPath()));
    const QTextDocument &readme = *Form.ReadmeMemo->document();
    if (readme.isEmpty())
        Fail(QStringLiteral("The instructions page is empty."));
    Say(QStringLiteral("Page 1, \"%1\": readme.txt, %2 lines, beginning with \"%3\".")
            .arg(Form.Label5->text())
            .arg(readme.blockCount())
            .arg(readme.firstBlock().text().trimmed()));
    SaveOrFail(InstructionsPicture);

    Step(QStringLiteral("moving on to the device page"));
    Say(QStringLiteral("Pressing Enter: the focus is on \"Next >>\"."));
    // Enter goes to the focused widget, so this also checks that the first page leaves the focus
    // on the button that moves on.
    PressKey(Qt::Key_Return);
    WaitForPage(TMainForm::SelectDevicesPage, QStringLiteral("the device page"));
    // An empty list means no bench devices were found; the FindRow calls that follow would
    // otherwise fail with a less clear message.
    if (Form.RowCount() == 0)
        Fail(QStringLiteral("No device is listed: VELMORA_BENCH must name the demo bench."));
    Say(QStringLiteral("Page 2, \"%1\"").arg(Form.Label1->text()));
    PrintDeviceList();
}

void TWalkthrough::RunThatFails() {
    Step(QStringLiteral("checking a device without firmware"));
    Say(QStringLiteral("First a run that fails: the package holds no firmware for the %1 (its "
                       "\"New firmware version\" is empty). Clicking its check box.")
            .arg(DeviceWithoutFirmware));
    // FindRow never returns null: it fails the walkthrough instead.
    QTreeWidgetItem *row = FindRow(DeviceWithoutFirmware);
    ClickCheckBox(row);
    ExpectChecked(row);

    Say(QStringLiteral("Pressing Enter moves on to the update page."));
    // Here Enter moves on from the device page; the succeeding run clicks the button, so both ways
    // are walked.
    PressKey(Qt::Key_Return);
    WaitForPage(TMainForm::UpdatePage, QStringLiteral("the update page"));
    ExpectStatus(QStringLiteral("Ready to start programming..."), QStringLiteral("on arrival"));
    Say(QStringLiteral("Page 3, the update: \"%1\"").arg(Form.StatusText->text()));

    Step(QStringLiteral("running the update that fails"));
    // Any message box this run raises gets a numbered name, since BoxPictureName is empty here:
    // with only the instructions picture in Saved it becomes message-2.png.
    StartUpgrade();
    ExpectStatus(QStringLiteral("Failure!"), QStringLiteral("after a run with no firmware"));
    Say(QStringLiteral("Status: %1").arg(Form.StatusText->text()));
    SaveOrFail(FailurePicture);

    Step(QStringLiteral("going back to the device page"));
    Say(QStringLiteral("Clicking \"<< Back\"; the list, read again after the run, has no device "
                       "checked."));
    if (!Form.BackBtn->isEnabled())
        Fail(QStringLiteral("\"<< Back\" is disabled after the failed run."));
    QTest::mouseClick(Form.BackBtn, Qt::LeftButton);
    WaitForPage(TMainForm::SelectDevicesPage, QStringLiteral("the device page"));
}

void TWalkthrough::RunThatSucceeds() {
    Step(QStringLiteral("checking the devices with firmware"));
    Say(QStringLiteral("Now the devices the package has firmware for (the Orbel Pro Logger has "
                       "none yet and stays unchecked):"));
    for (const TDeviceToCheck &device : DevicesToCheck) {
        QTreeWidgetItem *row = FindRow(QString::fromLatin1(device.Name));
        Say(QStringLiteral("  clicking %1 %2")
                .arg(device.ByCheckBox ? QStringLiteral("the check box of")
                                       : QStringLiteral("the line of"),
                     row->text(0)));
        if (device.ByCheckBox)
            ClickCheckBox(row);
        else
            ClickRow(row);
        ExpectChecked(row);
    }
    SaveOrFail(DevicesPicture);

    Step(QStringLiteral("moving on to the update page"));
    Say(QStringLiteral("Clicking \"Next >>\"."));
    QTest::mouseClick(Form.NextBtn, Qt::LeftButton);
    WaitForPage(TMainForm::UpdatePage, QStringLiteral("the update page"));
    ExpectStatus(QStringLiteral("Ready to start programming..."), QStringLiteral("on arrival"));
    Say(QStringLiteral("Page 3, the update: \"%1\"").arg(Form.StatusText->text()));
    PrintRunTable(QStringLiteral("The plan"));
    SaveOrFail(PlanPicture);

    Step(QStringLiteral("programming the devices"));
    // Set before the click because the success box and the run picture both come while the click
    // is still being handled; AnswerModalWidget and LogChanged read these fields, and clearing
    // them afterwards stops later boxes and log edits from reusing the names.
    BoxPictureName = SuccessPicture;
    RunPictureName = ProgrammingPicture;
    RunPictureQueued = false;
    MessageBoxShown = false;
    StartUpgrade();
    RunPictureName.clear();
    BoxPictureName.clear();
    ExpectStatus(QStringLiteral("Success!"), QStringLiteral("after programming the devices"));
    Say(QStringLiteral("Status: %1").arg(Form.StatusText->text()));
    PrintRunTable(QStringLiteral("The verdicts"));
    // RunPictureQueued is set when the save is scheduled, not when it succeeds; a failed save
    // reaches Problems and is reported by a later CheckProblems.
    if (!RunPictureQueued)
        Fail(QStringLiteral("The log never showed the third device being written, so there is "
                            "no picture of the run under way."));
    // MessageBoxShown is true only if a box picture was actually saved; otherwise the window alone
    // is saved under the success name, so that picture exists either way.
    if (!MessageBoxShown)
        SaveOrFail(SuccessPicture);
    Say(QStringLiteral("The list, read again after the run, now shows:"));
    PrintDeviceList();
}

void TWalkthrough::CloseTheWindow() {
    Step(QStringLiteral("closing the window"));
    // A desktop gives the window back the focus when its message box closes; the headless
    // platform leaves no window active.
    if (!Form.isActiveWindow()) {
        Form.activateWindow();
        if (!QTest::qWaitForWindowActive(&Form, WindowTimeoutMs))
            Fail(QStringLiteral("The window did not become active again."));
    }
    // PressKey sends Enter to the focused widget, so a Close button that is unfocused or disabled
    // would let the key go somewhere else.
    if (!Form.CloseBtn->hasFocus() || !Form.CloseBtn->isEnabled())
        Fail(QStringLiteral("After the successful run \"Close\" is not the enabled, focused "
                            "button."));
    Say(QStringLiteral("Pressing Enter: \"Close\" has the focus."));
    PressKey(Qt::Key_Return);
    if (!QTest::qWaitFor([this] { return !Form.isVisible(); }, PageTimeoutMs))
        Fail(QStringLiteral("The window did not close."));
    // Reports faults gathered while closing, such as a message box raised by the close.
    CheckProblems();
}

// ---- Narration and faults ----

void TWalkthrough::Step(const QString &what) {
    // SetStep stores the text under the watchdog's mutex, because its thread reads it when the
    // time runs out.
    Watchdog.SetStep(what.toStdString());
}

void TWalkthrough::Say(const QString &text) {
    // Ending the echo first writes any log text not yet echoed and finishes a partial log line, so
    // narration never lands in the middle of one.
    Echo->EndLine();
    Print(stdout, text);
}

// The timer is stopped so that it cannot answer boxes while the exception unwinds out of Run;
// because Fail is noreturn, FindRow needs no return after calling it.
void TWalkthrough::Fail(const QString &message) {
    Echo->EndLine();
    ModalTimer.stop();
    throw TWalkthroughError(message);
}

void TWalkthrough::CheckProblems() {
    // All the collected problems are reported together, one per line.
    if (!Problems.isEmpty())
        Fail(Problems.join(QLatin1Char('\n')));
}

// ---- Acting on the window ----

void TWalkthrough::PressKey(Qt::Key key) {
    // The key goes where a person's key goes: to the control with the focus.
    QWidget *target = QApplication::focusWidget();
    // When no widget has the focus, the form gets the key.
    QTest::keyClick(target != nullptr ? target : &Form, key);
}

void TWalkthrough::WaitForPage(int page, const QString &name) {
    // Visibility is part of the test, so a hidden form that shows the right index does not count;
    // on a time-out the page is reported counted from one.
    if (!QTest::qWaitFor([&] { return Form.isVisible() && Form.PageIndex() == page; },
                         PageTimeoutMs))
        Fail(QStringLiteral("The window never reached %1 (it shows page %2 of 3).")
                 .arg(name)
                 .arg(Form.PageIndex() + 1));
    CheckProblems();
}

QTreeWidgetItem *TWalkthrough::FindRow(const QString &name) {
    for (int index = 0; index < Form.RowCount(); ++index)
        if (Form.Row(index)->text(0) == name)
            return Form.Row(index);
    Fail(QStringLiteral("The device list has no \"%1\": VELMORA_BENCH must name the demo bench.")
             .arg(name));
}

void TWalkthrough::ClickRow(QTreeWidgetItem *row) {
    // Scrolling first puts the row inside the viewport, so its rectangle there is a place that can
    // be clicked.
    Form.ListView->scrollToItem(row);
    const QRect cell = Form.ListView->visualItemRect(row);
    // On the device's name, clear of the check box.
    const QPoint point(Form.ListView->CheckBoxRect(row).right() + 40, cell.center().y());
    QTest::mouseClick(Form.ListView->viewport(), Qt::LeftButton, {}, point);
}

void TWalkthrough::ClickCheckBox(QTreeWidgetItem *row) {
    Form.ListView->scrollToItem(row);
    QTest::mouseClick(Form.ListView->viewport(), Qt::LeftButton, {},
                      Form.ListView->CheckBoxRect(row).center());
}

void TWalkthrough::ExpectChecked(QTreeWidgetItem *row) {
    if (row->checkState(0) != Qt::Checked)
        Fail(QStringLiteral("Clicking %1 left it unchecked.").arg(row->text(0)));
}

// Accepts the untranslated text or its translation in either of two contexts, so the check holds
// whatever language the window runs in.
void TWalkthrough::ExpectStatus(const QString &status, const QString &when) {
    // The status in the window's language: the update page's own or the run's.
    const QString shown = Form.StatusText->text();
    if (shown != status &&
        shown != QCoreApplication::translate("TUpdatePage", qPrintable(status)) &&
        shown != QCoreApplication::translate("ProgrammingRun", qPrintable(status)))
        Fail(QStringLiteral("The status %1 is \"%2\" instead of \"%3\".").arg(when, shown, status));
}

void TWalkthrough::StartUpgrade() {
    if (!Form.ProgramBtn->isEnabled())
        Fail(QStringLiteral("\"Start Upgrade\" is disabled."));
    Say(QStringLiteral("Clicking \"Start Upgrade\"."));
    // The run is over when the click's handler returns; the log is echoed meanwhile.
    QTest::mouseClick(Form.ProgramBtn, Qt::LeftButton);
    // The click returns only when the run is over, but the echo's own writes wait for a zero-delay
    // timer; EndLine catches up at once.
    Echo->EndLine();
    if (Form.Programming())
        Fail(QStringLiteral("The run did not end."));
    CheckProblems();
    if (Form.Memo1->document()->isEmpty())
        Say(QStringLiteral("The log stays empty: no device was programmed."));
}

// Columns 0, 2, 3 and 4 are padded to widths 28, 7 and 10, so the printed lines line up; the
// header's six spaces sit above the "  [x] " mark, and leftJustified pads without cutting, so
// longer text pushes the later columns right.
void TWalkthrough::PrintDeviceList() {
    const auto cell = [](const QString &text, int width) { return text.leftJustified(width); };
    Say(QStringLiteral("      %1 %2 %3 %4")
            .arg(cell(QStringLiteral("Device"), 28), cell(QStringLiteral("Serial"), 7),
                 cell(QStringLiteral("Firmware"), 10), QStringLiteral("New firmware")));
    for (int index = 0; index < Form.RowCount(); ++index) {
        const QTreeWidgetItem *row = Form.Row(index);
        Say(QStringLiteral("  [%1] %2 %3 %4 %5")
                .arg(Form.RowChecked(index) ? QLatin1Char('x') : QLatin1Char(' '))
                .arg(cell(row->text(0), 28), cell(row->text(2), 7), cell(row->text(3), 10),
                     row->text(4)));
    }
}

void TWalkthrough::PrintRunTable(const QString &heading) {
    const TRunTable &table = *Form.UpdateSheet->RunTable;
    Say(QStringLiteral("%1 (%2):").arg(heading, Form.UpdateSheet->RunProgressText->text()));
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        // Only cells up to StateColumn that hold text are joined, so a row with blank cells prints
        // fewer fields rather than empty gaps.
        for (int column = 0; column <= TRunTable::StateColumn; ++column)
            if (const QTableWidgetItem *item = table.item(row, column))
                if (!item->text().isEmpty())
                    cells.append(item->text());
        Say(QStringLiteral("  %1").arg(cells.join(QStringLiteral(" | "))));
    }
}

// ---- Pictures and message boxes ----

bool TWalkthrough::SavePicture(const QString &name, QWidget *dialog) {
    const QString path = QDir(Folder).absoluteFilePath(name);
    // A failed save is only recorded, because SavePicture also runs from timer callbacks where
    // Fail cannot throw.
    if (!WindowPicture(Form, dialog).save(path, "PNG")) {
        Problems.append(QStringLiteral("The picture %1 could not be saved.").arg(path));
        return false;
    }
    // Removing the path first keeps a name that is saved again in Saved once, at its latest
    // position.
    Saved.removeAll(path);
    Saved.append(path);
    return true;
}

void TWalkthrough::SaveOrFail(const QString &name) {
    // CheckProblems then throws with every problem collected so far, not only this one.
    if (!SavePicture(name))
        CheckProblems();
}

void TWalkthrough::LogChanged() {
    // Runs on every edit of the log but does nothing outside the success run or after the picture
    // has been queued; each call rescans the whole log.
    if (RunPictureName.isEmpty() || RunPictureQueued)
        return;
    const QTextDocument &log = *Form.Memo1->document();
    int devices = 0;
    for (QTextBlock line = log.firstBlock(); line.isValid(); line = line.next())
        if (line.text().startsWith(QStringLiteral("Programming card ")))
            ++devices;
    const QString last = log.lastBlock().text();
    // It fires when three lines start with the programming heading and the last line starts with
    // "Writing" and contains "50%"; with two devices, or with the last line at 49%, it keeps
    // waiting.
    if (devices < RunPictureDevice || !last.startsWith(QStringLiteral("Writing")) ||
        !last.contains(QStringLiteral("50%")))
        return;
    // Once the edit is over and the box has laid out its new line.
    RunPictureQueued = true;
    // The name is captured by value, so clearing RunPictureName afterwards cannot change the name
    // this save uses.
    QTimer::singleShot(0, this, [this, name = RunPictureName] { SavePicture(name); });
}

void TWalkthrough::AnswerModalWidget() {
    QWidget *modal = QApplication::activeModalWidget();
    // Answering blocks re-entry, because waiting for the box to show and sending the key both run
    // the event loop, where this timer fires again. LastAnswered skips a box that was already
    // answered but is still closing; the QPointer clears itself once the box is deleted.
    if (Answering || modal == nullptr || modal == LastAnswered)
        return;
    const QScopedValueRollback answering(Answering, true);
    LastAnswered = modal;
    if (!QTest::qWaitForWindowExposed(modal))
        Problems.append(QStringLiteral("A dialog never showed."));

    auto *box = qobject_cast<QMessageBox *>(modal);
    const QString text = box != nullptr ? box->text() : modal->windowTitle();
    // A modal widget that is not a QMessageBox counts as an error, as does a critical box; for
    // such a widget its window title is reported instead of a text.
    const bool error = box == nullptr || box->icon() == QMessageBox::Critical;
    Say(QStringLiteral("A message box: \"%1\"").arg(text));
    if (error)
        Problems.append(QStringLiteral("The window showed an error: %1").arg(text));
    // With four pictures saved, an unnamed box becomes message-5.png; a name set in BoxPictureName
    // is used once, and the clear makes the next box fall back to numbering.
    const QString name = BoxPictureName.isEmpty()
                             ? QStringLiteral("message-%1.png").arg(Saved.size() + 1)
                             : BoxPictureName;
    BoxPictureName.clear();
    // SavePicture is called first, so it always runs; the or keeps MessageBoxShown true once any
    // box picture has been saved.
    MessageBoxShown = SavePicture(name, modal) || MessageBoxShown;
    Say(QStringLiteral("Pressing Enter closes it."));
    QWidget *focus = modal->focusWidget();
    // Enter goes to the box's focused widget, or to the box itself when nothing in it has the
    // focus.
    QTest::keyClick(focus != nullptr ? focus : modal, Qt::Key_Return);
}
