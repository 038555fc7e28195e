// The wizard window, driven as a person would: keys, clicks, the device list. The keyboard and
// focus rules have their own tests (tst_keyboardrules).
#include "CutOffJournal.h"
#include "GuardedTestMain.h"
#include "TTestServices.h"
#include "TThreadCpuTimer.h"
#include "WindowFixtures.h"

#include "ReadmeText.h"
#include "RunJournal.h"
#include "TApplication.h"
#include "TDeviceListView.h"
#include "TPageControl.h"
#include "TProgramServices.h"
#include "TProgressLogBox.h"

#include "ImageHeader.h"
#include "LineJoining.h"
#include "TCurrentDirectory.h"
#include "TDeviceChangeMonitor.h"
#include "TExceptionHandler.h"
#include "TPipeEvents.h"
#include "WindowGestures.h"
#include "busdrv32.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidgetItem>

#include <algorithm>
#include <map>
#include <sys/stat.h>

#include <stdexcept>

namespace {

// Draws the icon at 16 by 16 pixels and returns the picture, so that two icons can be compared
// pixel by pixel with QImage equality. Two icons with the same pixels but different sources
// compare equal, and the reverse also holds.
QImage IconImage(const QIcon &icon) {
    return icon.pixmap(16, 16).toImage();
}

} // namespace

// Each slot builds its own window fixture, so no test depends on another's rows, checks or page.
// Files they write by relative path (readme.txt, dune, morbel) end up in whatever directory is
// current while the package exists.
class TMainFormTest : public QObject {
    Q_OBJECT

private:
    // A fresh package for each test function and each data row. It is created in init and
    // destroyed in cleanup, so files written by one test cannot reach the next.
    std::unique_ptr<TTemporaryPackage> Package;

private slots:
    void init() {
        Package = std::make_unique<TTemporaryPackage>();
        // An invalid folder stops the test here, before it writes into a place that does not
        // exist.
        QVERIFY(Package->Folder.isValid());
    }
    // The package goes first, and then no window may be left showing. With at most one top-level
    // widget the check passes at once. With more, every one of them must be hidden, which catches
    // a dialog or menu left open by the test.
    void cleanup() {
        Package.reset();
        QVERIFY(QApplication::topLevelWidgets().size() <= 1 ||
                std::none_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget *w) { return w->isVisible(); }));
    }

    // Pins the window's fixed appearance: its title, size, fonts, texts, button sizes, page names,
    // list columns, menu, shortcuts and device icons.
    void layout() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QCOMPARE(form.windowTitle(), QStringLiteral("Velmora Firmware update"));
        QCOMPARE(form.size(), QSize(800, 433));
        // A minimum size equal to the maximum size means the user cannot resize the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.font().families().value(0), QStringLiteral("Tahoma"));
        QCOMPARE(form.ReadmeMemo->font().families().value(0), QStringLiteral("Courier New"));

        // Each pair is an object name and its shown text. An ampersand marks the mnemonic letter,
        // so "&Refresh" answers Alt+R and "Close" has no mnemonic at all.
        const std::pair<const char *, QString> texts[] = {
            {"Label5", "Firmware Update Instructions"},
            {"Label1", "The following Velmora Hardware is available:"},
            {"Label7", "Right click device for more options."},
            {"Label2", "Select the device(s) you want to update, and click the Next button."},
            {"Label3", "Status:"},
            {"RefreshBtn", "&Refresh"},
            {"SelectAllBtn", "Select &All"},
            {"SelectNoneBtn", "Select N&one"},
            {"ProgramBtn", "&Start Upgrade"},
            {"BackBtn", "<< &Back"},
            {"NextBtn", "&Next >>"},
            {"CloseBtn", "Close"}};
        // A missing widget fails with its name. A widget that is not a QLabel is taken as a
        // QPushButton, which holds for every entry in this table.
        for (const auto &[name, text] : texts) {
            QWidget *widget = form.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(widget, name);
            const QString shown = qobject_cast<QLabel *>(widget)
                                      ? qobject_cast<QLabel *>(widget)->text()
                                      : qobject_cast<QPushButton *>(widget)->text();
            QCOMPARE(shown, text);
        }
        // The three list buttons are 75 by 25 pixels, and the three navigation buttons below are
        // 80 by 25.
        for (const char *name : {"RefreshBtn", "SelectAllBtn", "SelectNoneBtn"})
            QCOMPARE(form.findChild<QPushButton *>(QLatin1String(name))->size(), QSize(75, 25));
        for (const char *name : {"BackBtn", "NextBtn", "CloseBtn"})
            QCOMPARE(form.findChild<QPushButton *>(QLatin1String(name))->size(), QSize(80, 25));
        // Other tests find controls through findChild by these object names, so a renamed widget
        // breaks them too.
        for (const char *name : {"PageControl", "ReadmeSheet", "SelectDevicesSheet", "UpdateSheet",
                                 "ReadmeMemo", "ListView", "StatusText", "Memo1"})
            QVERIFY2(form.findChild<QWidget *>(QLatin1String(name)), name);

        // Three pages, whose tabs are hidden: the user moves only with Back and Next, unless a
        // failed start-up shows the tabs.
        QCOMPARE(form.PageControl->count(), 3);
        QCOMPARE(form.PageControl->tabText(0), QStringLiteral("Readme"));
        QCOMPARE(form.PageControl->tabText(1), QStringLiteral("Select Devices"));
        QCOMPARE(form.PageControl->tabText(2), QStringLiteral("Update Firmware"));
        QVERIFY(!form.PageControl->TabsVisible());
        // The list and the log have fixed heights on their pages: 233 and 237 pixels.
        QCOMPARE(form.ListView->height(), 233);
        QCOMPARE(form.Memo1->height(), 237);

        // The six headers, in order. The widths below line up with them by index.
        const QStringList headers = {"Device",           "Card number",          "Serial",
                                     "Firmware version", "New firmware version", "Release notes"};
        // Column 1 (Card number) is listed as 0 and compared as 0 by the loop below, since that
        // column is hidden.
        const int widths[] = {250, 0, 100, 120, 120, 100};
        QCOMPARE(form.ListView->columnCount(), headers.size());
        for (int column = 0; column < headers.size(); ++column) {
            QCOMPARE(form.ListView->headerItem()->text(column), headers[column]);
            QCOMPARE(form.ListView->header()->sectionSize(column),
                     column == 1 ? 0 : widths[column]);
        }
        QVERIFY(form.ListView->isColumnHidden(1));
        // Extended selection over whole rows is what makes the Ctrl+click and Shift+click steps in
        // selectionGesturesFlipChecks add and extend the selection.
        QCOMPARE(form.ListView->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(form.ListView->selectionBehavior(), QAbstractItemView::SelectRows);

        // The row menu has exactly four entries, with a separator at index 1 between the release
        // notes entry and Flash LEDs.
        const QList<QAction *> menu = form.PopupMenu1->actions();
        QCOMPARE(menu.size(), 4);
        QCOMPARE(menu[0]->objectName(), QStringLiteral("ReadMe1"));
        QCOMPARE(menu[0]->text(), QStringLiteral("View release notes"));
        QVERIFY(menu[1]->isSeparator());
        QCOMPARE(menu[2]->objectName(), QStringLiteral("FlashLEDs1"));
        QCOMPARE(menu[2]->text(), QStringLiteral("Flash LEDs"));
        QCOMPARE(menu[3]->objectName(), QStringLiteral("PastRuns1"));
        QCOMPARE(menu[3]->text(), QStringLiteral("Past Runs..."));

        // F5 and Ctrl+A work through actions. Select None has no key and is reached only by its
        // button or by triggering its action.
        QCOMPARE(form.RefreshAction->shortcut(), QKeySequence(Qt::Key_F5));
        QCOMPARE(form.SelectAllAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
        QVERIFY(form.SelectNoneAction->shortcut().isEmpty());
        // There are ten device icons, and no two draw the same 16-pixel picture. The nested loop
        // makes 10 times 9 over 2, that is 45 comparisons, each pair checked once.
        QCOMPARE(form.ImageListDevList.size(), 10);
        for (int first = 0; first < 10; ++first)
            for (int second = first + 1; second < 10; ++second)
                QVERIFY(IconImage(form.ImageListDevList[first]) !=
                        IconImage(form.ImageListDevList[second]));
    }

    // Every SetStatusText must repaint the status label and nothing next to it. The status label
    // must also keep its geometry for long, short and empty texts alike.
    void statusTextRepaintsItselfAlone() {
        // The status text changes once a device during a run; the rest of the page stays as it
        // was drawn, however long or short the text.
        class TPaintCounter : public QObject {
        public:
            // Paint count for each watched widget. operator[] inserts a 0 the first time, so
            // reading a widget that never painted gives 0.
            std::map<QObject *, int> Paints;
            bool eventFilter(QObject *watched, QEvent *event) override {
                // The bool adds 1 only for a Paint event. Returning false lets every event through
                // to the widget.
                Paints[watched] += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        // Watches the status label, the log's viewport (where a QPlainTextEdit actually paints)
        // and the Start button beside it.
        for (QWidget *widget : {static_cast<QWidget *>(form.StatusText),
                                static_cast<QWidget *>(form.Memo1->viewport()),
                                static_cast<QWidget *>(form.ProgramBtn)})
            widget->installEventFilter(&counter);
        // Only on the update page are these widgets visible, and only visible widgets paint.
        form.PageControl->setCurrentWidget(form.UpdateSheet);
        const QRect box = form.StatusText->geometry();
        // The row shares its width with the line that says how far the run is.
        QVERIFY(box.width() > 350);
        // The page is drawn whole once, however slow the machine; only what comes after counts.
        QTRY_VERIFY(counter.Paints[form.ProgramBtn] > 0 &&
                    counter.Paints[form.Memo1->viewport()] > 0);
        QTest::qWait(50);
        counter.Paints.clear();

        // The label's paint count after the previous text. Each new text must raise it, so a text
        // that did not repaint the label fails.
        int shown = 0;
        // The texts get longer, then shorter, then longer again, and end empty. This covers a text
        // wider than the last one and the empty case.
        for (const QString &text :
             {QStringLiteral("Programming device 7..."), QStringLiteral("P"),
              QStringLiteral("Programming device 1234567890..."), QString()}) {
            form.SetStatusText(text);
            QTRY_VERIFY(counter.Paints[form.StatusText] > shown);
            shown = counter.Paints[form.StatusText];
            // A short wait gives any stray repaint of the neighbours time to arrive before the
            // next text.
            QTest::qWait(10);
        }

        // Neither neighbour may have repainted, and the label must keep the geometry it had before
        // the first text. A label that resized itself to fit would move the layout and repaint the
        // widgets around it.
        QCOMPARE(counter.Paints[form.Memo1->viewport()], 0);
        QCOMPARE(counter.Paints[form.ProgramBtn], 0);
        QCOMPARE(form.StatusText->geometry(), box);
    }

    // Pins the exact library calls made at start-up and the window's state once it is shown.
    void startUpCallOrder() {
        TWindowFixture window;
        TFakeCanLibrary &can = window.Fakes.Can;
        // Two channels with the same name and card number. The second reports ItemChannelOnCard 1,
        // and the expected log reads channel 1 with only one query and yields no second row.
        can.AddDevice("Leaf", "qcanl", 3, 1);
        TFakeCanLibrary::SetInt(can.AddDevice("Leaf", "qcanl", 3, 1), ItemChannelOnCard, 1);
        WriteReadme("Plug in the devices.\n");
        QVERIFY(ShowWindow(window.Form));

        // Every channel read starts with canUnloadLibrary and canInitializeLibrary. Channel 0 is
        // queried in full, channel 1 only once, and the list ends with one more
        // canInitializeLibrary.
        const QStringList expected = {
            "canUnloadLibrary()",           "canInitializeLibrary()",
            "canGetNumberOfChannels()",     "canGetChannelData(0, 6, 4)",
            "canGetChannelData(0, 4, 4)",   "canGetChannelData(0, 11, 8)",
            "canGetChannelData(0, 27, 65)", "canGetChannelData(0, 5, 4)",
            "canGetChannelData(0, 7, 4)",   "canGetChannelData(0, 26, 65)",
            "canGetChannelData(0, 9, 8)",   "canGetChannelData(1, 6, 4)",
            "canInitializeLibrary()"};
        QCOMPARE(CallsOf(can.Log), expected);
        QCOMPARE(window.Form.RowCount(), 1);
        QCOMPARE(window.Form.PageIndex(), 0);
        QVERIFY(!window.Form.PageControl->TabsVisible());
        // The readme loads without its final line break. The start page has Back disabled and Next
        // enabled, and no error box appears.
        QCOMPARE(window.Form.ReadmeMemo->toPlainText(), QStringLiteral("Plug in the devices."));
        QVERIFY(!window.Form.BackBtn->isEnabled());
        QVERIFY(window.Form.NextBtn->isEnabled());
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
    }

    // The first list may wait on a library for its whole call timeout: by then the window is
    // painted; the hourglass shows while the devices are read.
    void paintedBeforeTheFirstListIsRead() {
        TWindowFixture window;
        window.Fakes.Can.AddDevice("Leaf", "qcanl", 3, 1);
        // Any of the window's widgets painted counts: the window has been drawn.
        struct TPaintCount : QObject {
            // The window whose widgets are counted. Paints of any other window, such as a tooltip,
            // do not count.
            QWidget *Window = nullptr;
            int Paints = 0;
            bool eventFilter(QObject *watched, QEvent *event) override {
                auto *widget = qobject_cast<QWidget *>(watched);
                if (event->type() == QEvent::Paint && widget != nullptr &&
                    widget->window() == Window)
                    ++Paints;
                // Passes the event on unchanged. The base implementation returns false, so nothing
                // is swallowed.
                return QObject::eventFilter(watched, event);
            }
        } painted;
        painted.Window = &window.Form;
        qApp->installEventFilter(&painted);
        // -1 means the channel count was never asked for, and that fails the check below just as
        // zero paints would.
        int paintsAtFirstCount = -1;
        window.Fakes.Can.OnCall = [&](const std::string &call) {
            // Only the first call records the count. Later refreshes would otherwise overwrite it
            // with a higher number.
            if (call == "canGetNumberOfChannels" && paintsAtFirstCount < 0)
                paintsAtFirstCount = painted.Paints;
        };
        QVERIFY(ShowWindow(window.Form));
        // At least one paint happened before the first canGetNumberOfChannels, and the wait cursor
        // is gone once the list has been read.
        QVERIFY(paintsAtFirstCount > 0);
        QCOMPARE(window.Form.RowCount(), 1);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        qApp->removeEventFilter(&painted);
    }

    // Next and Back follow the check boxes. Clicking a row checks it, clicking its check box
    // toggles it, and Next is enabled exactly while some row is checked.
    void navigationFollowsTheCheckBoxes() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));

        // Next has the focus, so Enter presses it.
        form.NextBtn->setFocus();
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), 1);
        QVERIFY(!form.NextBtn->isEnabled());
        QVERIFY(form.BackBtn->isEnabled());

        ClickRow(form, 1);
        QVERIFY(form.RowChecked(1));
        QVERIFY(form.NextBtn->isEnabled());
        // The check box click unchecks the row that the row click had checked, and Next goes
        // disabled at once. A second click checks it again.
        ClickCheckBox(form, 1);
        QVERIFY(!form.RowChecked(1));
        QVERIFY(!form.NextBtn->isEnabled());
        ClickCheckBox(form, 1);
        QVERIFY(form.NextBtn->isEnabled());

        // In the list, Enter moves on too. On the update page Start is enabled and Next disabled,
        // since that is the last page.
        form.ListView->setFocus();
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), 2);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QVERIFY(form.ProgramBtn->isEnabled());
        QVERIFY(!form.NextBtn->isEnabled());
        QVERIFY(form.BackBtn->isEnabled());

        QTest::mouseClick(form.BackBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex(), 1);
        // Back from the device page returns to the readme, where Back itself is disabled.
        QTest::mouseClick(form.BackBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex(), 0);
        QVERIFY(!form.BackBtn->isEnabled());
        QVERIFY(form.NextBtn->isEnabled());
    }

    // A refresh on the update page (F5, a device change) unchecks every row: the page says so
    // and Start is disabled; checking rows again makes it ready.
    void refreshOnTheUpdatePage_data() {
        QTest::addColumn<bool>("deviceChange");
        QTest::newRow("F5") << false;
        QTest::newRow("device change") << true;
    }
    // Start is enabled with row 1 checked. The refresh unchecks everything, so the status switches
    // to "No devices are selected." and Start must not run.
    void refreshOnTheUpdatePage() {
        QFETCH(bool, deviceChange);
        TDeviceChanges changes;
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        // ShowWatching shows the form while it watches the changes that TDeviceChanges sends.
        QVERIFY(ShowWatching(form, changes));
        Key(Qt::Key_Return);
        ClickRow(form, 1);
        Key(Qt::Key_Return);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QVERIFY(form.ProgramBtn->isEnabled());

        if (deviceChange)
            QVERIFY(changes.Send());
        else
            Key(Qt::Key_F5);
        // QTRY waits because a device change is handled later, not inside Send.
        QTRY_COMPARE(form.StatusText->text(), QStringLiteral("No devices are selected."));
        QVERIFY(!form.ProgramBtn->isEnabled());
        // Alt+S with Start disabled. After the wait, no flash library call containing "register"
        // and no beep may show that a run began.
        Key(Qt::Key_S, Qt::AltModifier);
        QTest::qWait(200); // a mnemonic clicks after a short delay; a disabled button not at all
        QCOMPARE(form.StatusText->text(), QStringLiteral("No devices are selected."));
        for (const std::string &call : window.Fakes.OrbelFlash.Log.Calls())
            QVERIFY2(call.find("register") == std::string::npos, call.c_str());
        QVERIFY(window.Fakes.Tone.Beeps.empty());

        // Ctrl+A checks every row, which makes the page ready again without leaving it.
        Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QVERIFY(form.ProgramBtn->isEnabled());
    }

    // A run that fails before any worker ran leaves its outcome shown over the refreshed,
    // unchecked list, with Start disabled; Start can never claim success for nothing.
    void startAfterARunThatProgrammedNothing() {
        // No firmware fits any device, so the run fails at once: Failure, a message that names
        // Leaf with its serial, and the list unchecked.
        TThreeDevicesWindow window; // no firmware fits any of them
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        Key(Qt::Key_Return);
        ClickRow(form, 0);
        Key(Qt::Key_Return);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        QVERIFY(form.Memo1->toPlainText().contains(
            QStringLiteral("No firmware in this package fits Leaf, serial 11234.")));
        // After the failed run, row 0 is unchecked, Start is disabled, Back and Close stay usable,
        // and the focus is in the log.
        QVERIFY(!form.RowChecked(0));
        QVERIFY(!form.ProgramBtn->isEnabled());
        QVERIFY(form.BackBtn->isEnabled() && form.CloseBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), form.Memo1);

        // Cleared so that only sounds from the second attempt count.
        window.Fakes.Tone.Beeps.clear();
        // A click and Enter on the disabled Start change nothing. The page still says Failure and
        // the window stays open.
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        Key(Qt::Key_Return);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        QVERIFY(window.Fakes.Tone.Beeps.empty());
        QVERIFY(form.isVisible());
        // Checking rows again is the only way back to a ready page.
        Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QVERIFY(form.ProgramBtn->isEnabled());
    }

    // With the tabs shown after a failed start, the update page can be opened directly, with
    // nothing checked. It must then say so and keep Start disabled.
    void updatePageReachedWithNothingChecked() {
        // A start-up that failed leaves the page tabs, so the user can open any page.
        TThreeDevicesWindow window;
        TTestForm &form = window.Form;
        bool failing = true;
        // The hook throws while failing is true, so the start-up breaks. It is cleared after show,
        // so that the F5 refresh fills all three rows.
        form.NewVersion = [&](QTreeWidgetItem *, uint32_t, uint32_t) -> QString {
            if (failing)
                throw std::runtime_error("start-up failed");
            return {};
        };
        QVERIFY(ShowWindow(form));
        QVERIFY(form.PageControl->TabsVisible());
        failing = false;
        form.ListView->setFocus();
        Key(Qt::Key_F5);
        QCOMPARE(form.RowCount(), 3);

        // The tab bar is clicked at the centre of tab 2, as a person would. The const_cast only
        // undoes the const on the local pointer.
        const QTabBar *tabs = form.PageControl->findChild<QTabBar *>();
        QTest::mouseClick(const_cast<QTabBar *>(tabs), Qt::LeftButton, {},
                          tabs->tabRect(2).center());
        QCOMPARE(form.PageIndex(), 2);
        QCOMPARE(form.StatusText->text(), QStringLiteral("No devices are selected."));
        QVERIFY(!form.ProgramBtn->isEnabled());

        // Checking rows there makes the page ready.
        Key(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(AllCheckedAndSelected(form));
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        QVERIFY(form.ProgramBtn->isEnabled());
    }

    // QTabWidget switches pages on Ctrl+Tab and Ctrl+PageDown. With the tabs hidden, both must
    // leave the device page (index 1) where it is.
    void hiddenTabsIgnoreCtrlTab() {
        TThreeDevicesWindow window;
        QVERIFY(ShowDevicePage(window.Form));
        window.Form.ListView->setFocus();
        Key(Qt::Key_Tab, Qt::ControlModifier);
        Key(Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(window.Form.PageIndex(), 1);
    }

    // Readme bytes and the text the box must show. A final line break is dropped, CR LF becomes a
    // break, a lone CR disappears, and 0x1A ends the text.
    void readme_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("LF") << QByteArray("one\ntwo\n") << "one\ntwo";
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << "one\ntwo";
        QTest::newRow("no final line break") << QByteArray("one\ntwo") << "one\ntwo";
        // "on\re\rtwo\n" shows "onetwo": each lone CR is removed without breaking the line.
        QTest::newRow("lone CR dropped") << QByteArray("on\re\rtwo\n") << "onetwo";
        QTest::newRow("empty lines kept") << QByteArray("\none\n\ntwo\n") << "\none\n\ntwo";
        // Everything from 0x1A on is dropped, including the rest of its line and all later lines.
        QTest::newRow("0x1A ends the text") << QByteArray("one\ntw\x1Ao\nthree\n") << "one\ntw";
        QTest::newRow("0x1A after a line break") << QByteArray("one\n\x1A") << "one";
        // The byte-order mark is not shown. The rest is read as UTF-8.
        QTest::newRow("UTF-8 byte-order mark")
            << QByteArray("\xEF\xBB\xBFone\xC3\xA9\n") << QString::fromUtf8("oneé");
        // The literal is split in two because a hex escape consumes every hex digit after it, and
        // 'e' is a hex digit. Without the split, "\x9Fe" would become one escape.
        QTest::newRow("UTF-8 text") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                  "e\n")
                                    << QString::fromUtf8("Grüße");
        // Bytes that are not valid UTF-8 are read as Windows-1252. The last line, which has no
        // line break, is kept whole.
        QTest::newRow("Windows-1252 text, last byte kept")
            << QByteArray("Men\xFC\r\n\x80 5\r\nCaf\xE9") << QString::fromUtf8("Menü\n€ 5\nCafé");
        // The lengths are given because the embedded NUL bytes would end a plain char literal. In
        // the LE case the unit 0x1A stops the text, so the 'x' after it is not shown.
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFEo\0n\0\r\0\n\0\xAC\x20\x1A\0x\0", 16)
                                   << QString::fromUtf8("on\n€");
        QTest::newRow("UTF-16 BE")
            << QByteArray("\xFE\xFF\0o\0n\0\n\x20\xAC", 10) << QString::fromUtf8("on\n€");
    }
    // WriteReadme puts the bytes into readme.txt before the window starts and loads it.
    void readme() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        TWindowFixture window;
        WriteReadme(bytes);
        QVERIFY(ShowWindow(window.Form));
        QCOMPARE(window.Form.ReadmeMemo->toPlainText(), shown);
    }

    // Names that exist but cannot be read as a file, next to the missing case.
    void readmeThatCannotBeRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("a directory") << "directory";
        QTest::newRow("a named pipe") << "pipe";
        QTest::newRow("a link to a named pipe") << "linked pipe";
        QTest::newRow("a link to a device") << "device";
    }
    // Each kind must end in the "cannot find" line inside the box, never in an error box or a
    // hang.
    void readmeThatCannotBeRead() {
        QFETCH(QString, kind);
        if (kind == "directory")
            QVERIFY(QDir().mkdir(QStringLiteral("readme.txt")));
        // Nobody writes to the pipe: opening it would wait for ever.
        if (kind == "pipe")
            QCOMPARE(mkfifo("readme.txt", 0600), 0);
        if (kind == "linked pipe") {
            // Two names: a pipe, and readme.txt linked to it. The link itself looks like an
            // ordinary name until it is followed.
            QCOMPARE(mkfifo("pipe", 0600), 0);
            QVERIFY(QFile::link(QStringLiteral("pipe"), QStringLiteral("readme.txt")));
        }
        // A device that never ends.
        if (kind == "device")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), QStringLiteral("readme.txt")));
        // The window is built only after readme.txt has been put in place, because it reads the
        // file while it starts.
        TWindowFixture window;
        QVERIFY(ShowWindow(window.Form));
        QCOMPARE(window.Form.ReadmeMemo->toPlainText(),
                 QStringLiteral("No instructions were found - cannot find readme.txt"));
        QVERIFY(window.Fakes.Messages.Errors.isEmpty());
    }

    // Reading stops at ReadmeCap. With a cap of 48 bytes, three 16-byte lines would be kept,
    // followed by the notice line: cap over 16, plus 1.
    void readmeBeyondTheCap() {
        // An endless text of 16-byte lines: the lines up to the cap are shown, then one line
        // says the rest is not, and the reading has stopped there.
        class TEndlessDevice : public QIODevice {
        public:
            // Bytes handed out so far. It also serves as the offset into the 16-byte pattern, so
            // reads of any size continue the lines without a gap.
            qint64 Served = 0;
            qint64 readData(char *data, qint64 size) override {
                for (qint64 i = 0; i < size; ++i)
                    data[i] = "0123456789abcde\n"[(Served + i) % 16];
                Served += size;
                return size;
            }
            qint64 writeData(const char *, qint64) override { return -1; }
        } device;
        // Unbuffered, so that QIODevice reads nothing ahead of the reader and Served counts only
        // what the reader asked for.
        QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        const TThreadCpuTimer took;
        // ReadReadmeLines is called directly, so no window is needed for the cap.
        const QStringList lines = ReadReadmeLines(device, QStringLiteral("readme.txt"));
        QCOMPARE_LT(took.ElapsedMs(), 5000);
        // The reader may take at most one byte beyond the cap: enough to see that the text goes
        // on, and no more.
        QCOMPARE_LE(device.Served, ReadmeCap + 1);
        QCOMPARE(lines.size(), ReadmeCap / 16 + 1);
        QCOMPARE(lines.first(), QStringLiteral("0123456789abcde"));
        QCOMPARE(lines.last(),
                 QStringLiteral("The instructions go on beyond 16 MB; the rest is not shown."));
    }

    // The device yields one 16-byte read and then fails. "first" and "second" are kept, the
    // unfinished "thi" is dropped, and the "cannot find" line follows.
    void readmeFailingMidway() {
        // Two chunks arrive, then the device fails: the lines of the first chunk stay, the
        // line being read is lost.
        class TFailingDevice : public QIODevice {
        public:
            int Reads = 0;
            // The first call fills 16 bytes. Every later call returns -1, which QIODevice reports
            // as a read error.
            qint64 readData(char *data, qint64) override {
                if (++Reads > 1)
                    return -1;
                // Exactly 16 bytes: "first\n" is 6, "second\n" is 7, and "thi" is 3.
                memcpy(data, "first\nsecond\nthi", 16);
                return 16;
            }
            qint64 writeData(const char *, qint64) override { return -1; }
        } device;
        QVERIFY(device.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        QCOMPARE(
            ReadReadmeLines(device, QStringLiteral("notes.txt")),
            (QStringList{"first", "second", "No instructions were found - cannot find notes.txt"}));

        // Loading appends below what the box already holds.
        TWindowFixture window;
        // Text is already in the box. LoadReadme must append below it rather than replace it.
        window.Form.ReadmeMemo->setPlainText(QStringLiteral("typed"));
        window.Form.LoadReadme(QStringLiteral("absent.txt"), window.Form.ReadmeMemo);
        QCOMPARE(window.Form.ReadmeMemo->toPlainText(),
                 QStringLiteral("typed\nNo instructions were found - cannot find absent.txt"));
    }

    // Checks what each row shows and what the version hook receives for each device, and that the
    // wait cursor is up only while channel data is read.
    void rowsShowTheirDevices() {
        TThreeDevicesWindow window;
        // Channel 1 (Mini) reports firmware 3.5.31, which shows in decimal as "3.5.31" in column
        // 3.
        TFakeCanLibrary::SetFirmware(window.Fakes.Can.Channels[1], 3, 5, 31);
        TTestForm &form = window.Form;
        QStringList hookSaw;
        // Records the driver, card and product numbers (in hex) that each row passes to the hook.
        // It returns "new <row>" so that column 4 can be traced to its row.
        form.NewVersion = [&](QTreeWidgetItem *row, uint32_t low, uint32_t high) {
            const int index = form.ListView->indexOfTopLevelItem(row);
            hookSaw.append(QStringLiteral("%1 %2 %3 %4")
                               .arg(form.RowDriver(index))
                               .arg(form.RowCard(index))
                               .arg(low, 0, 16)
                               .arg(high, 0, 16));
            return QStringLiteral("new %1").arg(index);
        };
        // The hourglass shows while channels are read, and only then.
        QStringList cursors;
        // Logs each call name, with " wait" while the wait cursor shows.
        window.Fakes.Can.OnCall = [&](const std::string &call) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            const bool waiting = cursor && cursor->shape() == Qt::WaitCursor;
            // A name is appended only when it differs from the last entry. The many
            // canGetChannelData calls therefore collapse into one entry.
            if (!cursors.endsWith(QString::fromStdString(call) + (waiting ? " wait" : "")))
                cursors.append(QString::fromStdString(call) + (waiting ? " wait" : ""));
        };
        QVERIFY(ShowWindow(form));
        // Only the channel data reads happen under the wait cursor. Unloading, initializing,
        // counting and the final initialize happen without it.
        QCOMPARE(cursors,
                 (QStringList{"canUnloadLibrary", "canInitializeLibrary", "canGetNumberOfChannels",
                              "canGetChannelData wait", "canInitializeLibrary"}));
        QVERIFY(!QGuiApplication::overrideCursor());
        // One hook call per device, in list order, each with its driver, card and the product
        // numbers in hex.
        QCOMPARE(hookSaw, (QStringList{"qcanl 3 30001111 73", "qcany 5 30002222 74",
                                       "qcanyr 7 30003333 75"}));
        QCOMPARE(form.RowCount(), 3);
        // The indexes that the form holds for the release notes and driver columns.
        QCOMPARE(form.iRelNotesIndex, 4);
        QCOMPARE(form.iDrvIndex, 5);
        const QTreeWidgetItem *row = form.Row(1);
        QCOMPARE(row->text(0), QStringLiteral("Mini"));
        QCOMPARE(row->text(1), QStringLiteral("5"));
        // Mini's serial shows as "-20": a negative serial is displayed as it is.
        QCOMPARE(row->text(2), QStringLiteral("-20"));
        QCOMPARE(row->text(3), QStringLiteral("3.5.31"));
        QCOMPARE(row->text(4), QStringLiteral("new 1"));
        QCOMPARE(row->text(5), QStringLiteral("View"));
        QCOMPARE(row->text(6), QStringLiteral("qcany"));
        QCOMPARE(form.RowChannel(2), 2);
        QCOMPARE(form.RowCard(2), 7);
        // Each row takes one of the ten device icons. The expected indexes 1, 3 and 9 are pinned
        // as they stand.
        QCOMPARE(IconImage(form.Row(0)->icon(0)), IconImage(form.ImageListDevList[1]));
        QCOMPARE(IconImage(form.Row(1)->icon(0)), IconImage(form.ImageListDevList[3]));
        QCOMPARE(IconImage(form.Row(2)->icon(0)), IconImage(form.ImageListDevList[9]));
        // Cells are not editable, so a click on a row never starts editing.
        QVERIFY(!(form.Row(0)->flags() & Qt::ItemIsEditable));
    }

    // Where a row's cell has no tooltip of its own, the list's tells what surprises: selecting
    // checks, F5 and Ctrl+A in the text boxes and during a run, F5 empties the plan, Back and
    // Start after a failed run.
    void theListsTooltipTellsWhatSurprises() {
        TThreeDevicesWindow window;
        TTestForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        const QString tip = form.ListView->toolTip();
        for (const char *told : {"Selecting a device also checks or unchecks it",
                                 "also in the text boxes", "empties the update plan",
                                 "during a run too", "Back and Start Upgrade stay disabled"})
            QVERIFY2(tip.contains(QLatin1String(told)), told);
        QWidget *viewport = form.ListView->viewport();
        // The serial cell of row 0 (column 2) is one that has no tooltip of its own.
        const QPoint serial =
            form.ListView->visualRect(form.ListView->model()->index(0, 2)).center();
        // A tooltip request is sent directly to the viewport, as the platform would send it after
        // a hover. The tooltip then shows after a moment.
        QHelpEvent help(QEvent::ToolTip, serial, viewport->mapToGlobal(serial));
        QCoreApplication::sendEvent(viewport, &help);
        QTRY_COMPARE(QToolTip::text(), tip);
        // Hidden here so that the tooltip does not stay on screen into the next test.
        QToolTip::hideText();
    }

    // Zero, minus one and the most negative int as the library's channel count.
    void channelCountZeroOrLess_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -1;
        QTest::newRow("most negative") << int(INT32_MIN);
    }
    // For any count of zero or less, no channel is read. The list empties and Next goes disabled,
    // even though a row was checked before.
    void channelCountZeroOrLess() {
        QFETCH(int, count);
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 0);
        QVERIFY(form.NextBtn->isEnabled());

        // From now on the fake library reports this count. The log is cleared so that only the
        // refresh's calls are compared.
        window.Fakes.Can.CountOverride = count;
        window.Fakes.Can.Log.Clear();
        Key(Qt::Key_F5);
        QCOMPARE(form.RowCount(), 0);
        QVERIFY(!form.NextBtn->isEnabled());
        QCOMPARE(CallsOf(window.Fakes.Can.Log),
                 (QStringList{"canUnloadLibrary()", "canInitializeLibrary()",
                              "canGetNumberOfChannels()"}));
    }

    // While DoNotUpdateList is set, as it is during a run, F5, the Refresh button and a device
    // change must all leave the list and its checks untouched.
    void refreshDuringARunDoesNothing() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 2);
        form.DoNotUpdateList = true;
        // With no channels left in the fake, any refresh that did go through would empty the list.
        window.Fakes.Can.Channels.clear();
        window.Fakes.Can.Log.Clear();

        Key(Qt::Key_F5);
        QTest::mouseClick(form.RefreshBtn, Qt::LeftButton);
        form.WMDeviceChange();
        // Not a single library call was made, there are still three rows, and row 2 keeps its
        // check.
        QVERIFY(CallsOf(window.Fakes.Can.Log).isEmpty());
        QCOMPARE(form.RowCount(), 3);
        QVERIFY(form.RowChecked(2));

        // The same Refresh click without the flag empties the list. This proves that the emptied
        // fake would have shown above.
        form.DoNotUpdateList = false;
        QTest::mouseClick(form.RefreshBtn, Qt::LeftButton);
        QCOMPARE(form.RowCount(), 0);
    }

    // The run shows the hourglass while it works, and the normal cursor once it has ended.
    void theHourglassShowsDuringARun() {
        TThreeDevicesWindow window;
        // Mini (card 5) gets the identity and an image that fits it, so the run has exactly one
        // device to program.
        window.Fakes.OrbelFlash.Identities[5] = {0x30002222, 0x74};
        window.Fakes.OrbelFlash.Fits("orbelflash.ini", 0x30002222);
        QStringList cursors;
        window.Fakes.OrbelFlash.OnCall = [&](const std::string &call) {
            const QCursor *cursor = QGuiApplication::overrideCursor();
            if (call == "SetFilenameOrbel" || call == "cleanup_and_reset_orbel")
                cursors.append(QString::fromStdString(call) +
                               (cursor && cursor->shape() == Qt::WaitCursor ? " wait" : ""));
        };
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 1);
        // NextBtnClick moves on directly, without a key, before Start is clicked.
        form.NextBtnClick();
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Success!"));
        QCOMPARE(cursors, (QStringList{"SetFilenameOrbel wait", "cleanup_and_reset_orbel wait"}));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // A burst of device changes leads to one refresh once it has ended. The window starts with no
    // rows, and the devices appear only afterwards.
    void deviceChangesRefreshTheList() {
        TDeviceChanges changes;
        TWindowFixture window;
        QVERIFY(ShowWatching(window.Form, changes));
        QCOMPARE(window.Form.RowCount(), 0);
        // Devices are added to the fake after the window has shown, so only the change-driven
        // refresh can find them.
        AddThreeDevices(window.Fakes.Can);
        window.Fakes.Can.Log.Clear();
        QVERIFY(changes.Send("ab"));
        QTRY_COMPARE(window.Form.RowCount(), 3);
        // One refresh for the burst.
        QTest::qWait(400);
        // Each refresh starts with canUnloadLibrary, as startUpCallOrder shows. A count of one
        // after 400 ms therefore means a single refresh for the whole burst.
        QCOMPARE(CallsOf(window.Fakes.Can.Log).count(QStringLiteral("canUnloadLibrary()")), 1);
    }

    // An exception thrown while rows are being built ends the refresh with an error box. The
    // cursor, list updates and the rows already added stay usable.
    void exceptionOutOfARefresh() {
        TThreeDevicesWindow window;
        TTestForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 0);
        QVERIFY(form.NextBtn->isEnabled());

        // Row 0 gets "9.9.9", row 1 throws, and row 2 is never reached.
        form.NewVersion = [&](QTreeWidgetItem *row, uint32_t, uint32_t) -> QString {
            if (form.ListView->indexOfTopLevelItem(row) == 1)
                throw std::runtime_error("The firmware image cannot be read.");
            return QStringLiteral("9.9.9");
        };
        Key(Qt::Key_F5);

        QCOMPARE(window.Fakes.Messages.Errors, QStringList{"The firmware image cannot be read."});
        // The wait cursor is gone and list updates are enabled again, even though the refresh did
        // not finish.
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(form.ListView->updatesEnabled());
        // The refresh ended before its UpdateNextButton: Next keeps the state it had.
        QVERIFY(form.NextBtn->isEnabled());
        QCOMPARE(form.RowCount(), 2);
        QCOMPARE(form.Row(0)->text(4), QStringLiteral("9.9.9"));
        QVERIFY(!form.Row(0)->icon(0).isNull());
        // The row being built when the exception came stays half filled: name, card, "View" and
        // driver are set. The new version, icon and UserRole data are missing.
        const QTreeWidgetItem *broken = form.Row(1);
        QCOMPARE(broken->text(0), QStringLiteral("Mini"));
        QCOMPARE(broken->text(1), QStringLiteral("5"));
        QCOMPARE(broken->text(4), QString());
        QCOMPARE(broken->text(5), QStringLiteral("View"));
        QCOMPARE(broken->text(6), QStringLiteral("qcany"));
        QVERIFY(broken->icon(0).isNull());
        QVERIFY(!broken->data(0, Qt::UserRole).isValid());

        // The window carries on.
        form.NewVersion = nullptr;
        Key(Qt::Key_F5);
        QCOMPARE(form.RowCount(), 3);
        QVERIFY(!form.NextBtn->isEnabled());
    }

    // The "New firmware version" cell through the real catalogue: the set that fits each device
    // (through the flash libraries) and the version it holds (an image header in hexadecimal, an
    // ini in decimal). An image that cannot be read ends the refresh with its message.
    // A start that finds a run cut off offers "Update Them Again" for the devices it left undone,
    // found by serial number (one has moved to another card). Accepted, the device page opens
    // with exactly the attached ones checked and the next run names the run it resumes; the box
    // names the one not attached. Declined, the list stays as it was. With none of them attached
    // there is nothing to offer.
    void aCutOffRunIsOfferedToBeUpdatedAgain_data() {
        QTest::addColumn<bool>("accepts");
        QTest::addColumn<bool>("attached");
        QTest::newRow("accepted") << true << true;
        QTest::newRow("declined") << false << true;
        QTest::newRow("none attached") << true << false;
    }
    // Plants a journal for a cut-off run, then checks what the offer says and, if accepted, what
    // the device page checks and what the next run records.
    void aCutOffRunIsOfferedToBeUpdatedAgain() {
        QFETCH(bool, accepts);
        QFETCH(bool, attached);
        TThreeDevicesWindow window; // Leaf qcanl 3 (11234), Mini qcany 5 (-20), Pro qcanyr 7 (30)
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        // Builds a record for the journal. Every record gets driver "qcany" and version "1.0.0",
        // whatever the device.
        const auto device = [](int row, const char *name, int serial, int card) {
            TDeviceRecord record;
            record.Row = row;
            record.Name = QString::fromLatin1(name);
            record.Serial = QString::number(serial);
            record.Card = card;
            record.Driver = QStringLiteral("qcany");
            record.Before = QStringLiteral("1.0.0");
            return record;
        };
        TRunRecord cut;
        cut.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5));
        // Declined, the run is one of another package: the box says the window's is used.
        cut.Package = accepts ? QDir::currentPath() : QStringLiteral("/srv/elsewhere");
        // Leaf was done. Mini was being written on card 2, although it is attached on card 5. When
        // not attached, Mini's serial is -21, which no attached device has.
        cut.Devices = {device(0, "Leaf", 11234, 3), device(1, "Mini", attached ? -20 : -21, 2)};
        cut.Devices[0].Programmed = true;
        // Planned but never reached: Pro (serial 30, or 31 when not attached) and Gone, which is
        // never attached.
        std::vector<TDeviceRecord> planned = {device(2, "Pro", attached ? 30 : 31, 7),
                                              device(3, "Gone", 999, 9)};
        QTemporaryDir state;
        QVERIFY(state.isValid());
        QVERIFY(PlantCutOffJournal(state.path(), cut, 1, planned));

        window.Fakes.Messages.Accepts = accepts;
        // Reads the planted journal and tells the user. The message box fake accepts or declines
        // according to the row.
        TellOfInterruptedRuns(form, state.path(), state.filePath(QStringLiteral("runs")));
        TRecordingMessageBox &box = window.Fakes.Messages;
        // An offer is recorded only when there is something to offer. Otherwise the text is the
        // first error, which gives the reason.
        const QString told = box.Offers.isEmpty() ? box.Errors.value(0) : box.Offers.value(0);
        QVERIFY2(
            told.contains(
                QStringLiteral("Mini, serial %1 was being written").arg(attached ? -20 : -21)) &&
                told.contains(QStringLiteral("Gone, serial 999 was not reached")),
            qPrintable(told));
        // Gone is named as left out in every case, because no attached device has serial 999.
        QVERIFY2(told.contains(QStringLiteral("Gone, serial 999 is not attached now: it is left "
                                              "out.")),
                 qPrintable(told));
        std::vector<bool> checked;
        for (int row = 0; row < form.RowCount(); ++row)
            checked.push_back(form.RowChecked(row));
        // With nothing attached there is no offer, and every row stays unchecked.
        if (!attached) {
            QCOMPARE(box.Offers.size(), 0);
            QVERIFY(told.contains(QStringLiteral("None of the devices left undone is attached")));
            QCOMPARE(checked, std::vector<bool>(3, false));
            return;
        }
        QCOMPARE(box.Offers.size(), 1);
        // The offer ends with its two buttons, and mentions the other package only when the
        // journal named one.
        QVERIFY(told.endsWith(QStringLiteral("[Update Them Again] [Not Now]")));
        QCOMPARE(told.contains(QStringLiteral("The run used the package /srv/elsewhere; they are "
                                              "updated from this one, %1.")
                                   .arg(QDir::currentPath())),
                 !accepts);
        if (!accepts) {
            // Declined: the window stays on the readme with nothing checked.
            QCOMPARE(form.PageIndex(), int(TMainForm::ReadmePage));
            QCOMPARE(checked, std::vector<bool>(3, false));
            return;
        }
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        // Accepted: Mini and Pro, found by serial, are checked and Leaf, which was done, is not.
        // Next is usable.
        QCOMPARE(checked, (std::vector<bool>{false, true, true}));
        QVERIFY(form.NextBtn->isEnabled());
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        // The new run names the run it resumes. Its journal file name begins with the cut run's
        // start time, and it takes exactly the two serials.
        const TRunRecord &run = form.RunReport().LastRun();
        QVERIFY(run.Resumes.has_value());
        QCOMPARE(run.Resumes->Started, cut.Started);
        QVERIFY(run.Resumes->File.startsWith(QStringLiteral("2026-12-15_10-30-05")));
        QStringList serials;
        for (const TDeviceRecord &taken : run.Devices)
            serials << taken.Serial;
        QCOMPARE(serials, (QStringList{"-20", "30"}));
    }

    // The "New firmware version" column comes from images and ini files in the package. Images
    // show the build in hexadecimal and ini files in decimal.
    void newFirmwareVersionFromThePackage() {
        TThreeDevicesWindow window; // Leaf qcanl 3, Mini qcany 5, Pro qcanyr 7
        TFakeServices &fakes = window.Fakes;
        // The ini paths use backslashes, and the folder in front of the file name becomes the
        // firmware directory: "dune" for Leaf.
        FitThreeDevices(fakes, "dune\\tamoflash.ini", "orbelflash.ini", "morbel\\orbelflash.ini");

        QVERIFY(QDir().mkpath(QStringLiteral("dune")));
        QVERIFY(QDir().mkpath(QStringLiteral("morbel")));
        const auto writeImage = [](const QString &path, uint32_t low, uint32_t high,
                                   uint32_t version) {
            TImageHeader header;
            // The header fields are signed. Both values fit, so the cast keeps their bits.
            header.ProductLow = static_cast<int32_t>(low);
            header.ProductHigh = static_cast<int32_t>(high);
            header.Version = version;
            const auto bytes = header.Bytes();
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Only the header's bytes are written, which is all the version column reads in this
            // test.
            file.write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
        };
        writeImage(QStringLiteral("dune/leaf.img"), 0x30001111, 0x73,
                   TImageHeader::MakeVersion(3, 5, 31));
        writeImage(QStringLiteral("mini.img"), 0x30002222, 0x74,
                   TImageHeader::MakeVersion(2, 0, 0x1A0));
        QFile ini(QStringLiteral("morbel/orbelflash.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Default]\r\nMajorVersion=4\r\nMinorVersion=2\r\nBuildNumber=0x1F\r\n");
        ini.close();

        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QCOMPARE(form.RowCount(), 3);
        // Build 31 is written into the header and shows as "1F": 31 is 0x1F. Likewise 0x1A0 shows
        // as "1A0".
        QCOMPARE(form.Row(0)->text(4), QStringLiteral("3.5.1F"));
        QCOMPARE(form.Row(1)->text(4), QStringLiteral("2.0.1A0"));
        // BuildNumber=0x1F in the ini shows as "31", the value 0x1F written in decimal.
        QCOMPARE(form.Row(2)->text(4), QStringLiteral("4.2.31"));
        QCOMPARE(form.GetFirmwareDirectory(form.Row(0)), QStringLiteral("dune"));
        const std::vector<std::string> tamoCalls = fakes.TamoFlash.Log.Calls();
        // matchIni receives the product numbers in decimal: 805310737 is 0x30001111 and 115 is
        // 0x73.
        QCOMPARE(tamoCalls.front(), std::string("GetEan(3)"));
        QCOMPARE(tamoCalls.at(2),
                 std::string(R"(matchIni("dune\\tamoflash.ini", 805310737, 115, 2))"));

        // An image whose listed size promises a header that cannot be read: a link to a kernel
        // file, which lists a page's size but holds a few bytes (this fails for root too).
        const QString shortFile = QStringLiteral("/sys/devices/system/cpu/online");
        if (!QFile::exists(shortFile))
            QSKIP("this machine has no /sys to make an unreadable image from");
        QVERIFY(QFile::link(shortFile, QStringLiteral("dune/broken.img")));
        // With leaf.img gone, broken.img is the image left in "dune" for Leaf.
        QFile::remove(QStringLiteral("dune/leaf.img"));
        // The refresh stops at the broken image. Its error names the file, only the first row
        // remains, and the wait cursor is gone.
        Key(Qt::Key_F5);
        QCOMPARE(fakes.Messages.Errors.size(), 1);
        QVERIFY2(fakes.Messages.Errors[0].contains(QStringLiteral("broken.img")),
                 qPrintable(fakes.Messages.Errors[0]));
        QCOMPARE(form.RowCount(), 1);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    // The progress log over the real text box: carriage returns stay inside their lines, an
    // empty first line is a line, and a box the user emptied takes the text as its only line.
    void progressLogInTheTextBox() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        bool lineOpen = false;
        // Joins each piece, then flushes, so the document can be inspected at once.
        const auto pieces = [&](std::initializer_list<const char *> texts) {
            for (const char *text : texts)
                JoinPieceIntoLog(*form.Memo1, QString::fromLatin1(text), lineOpen);
            form.Memo1->Flush();
        };

        // A lone "\n" first makes an empty first line, and then "x" follows on its own: 2 lines.
        pieces({"\n", "x\n"});
        QCOMPARE(form.Memo1->document()->blockCount(), 2);
        QCOMPARE(form.Memo1->document()->firstBlock().text(), QString());
        QCOMPARE(form.Memo1->LastLine(), QStringLiteral("x"));

        // After "b\r" the CR stays inside its line, so "c" continues "b\r". The line is still
        // open, since no "\n" ended it.
        pieces({"a\r\n", "b\r", "c"});
        QCOMPARE(form.Memo1->document()->blockCount(), 4);
        QCOMPARE(form.Memo1->LastLine(), QStringLiteral("b\rc"));
        QVERIFY(lineOpen);

        // The user empties the box; the open line goes on as the box's only line.
        form.Memo1->setFocus();
        form.Memo1->selectAll();
        QTest::keyClick(form.Memo1, Qt::Key_Delete);
        QVERIFY(form.Memo1->IsEmpty());
        // The open line carries on as the only line: "d", with no empty line above it.
        pieces({"d"});
        QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("d"));
    }

    // An exception during start-up shows its message and ends the start. The readme is not loaded,
    // the tabs are shown, and the cursor is restored.
    void exceptionAtStartUpEndsTheStart() {
        TThreeDevicesWindow window;
        WriteReadme("instructions\n");
        window.Form.NewVersion = [](QTreeWidgetItem *, uint32_t, uint32_t) -> QString {
            throw std::runtime_error("The firmware image cannot be read.");
        };
        QVERIFY(ShowWindow(window.Form));
        QCOMPARE(window.Fakes.Messages.Errors, QStringList{"The firmware image cannot be read."});
        // The normal start calls canInitializeLibrary twice (see startUpCallOrder). One call here
        // shows that the start stopped during the list.
        QCOMPARE(CallsOf(window.Fakes.Can.Log).count(QStringLiteral("canInitializeLibrary()")), 1);
        QVERIFY(window.Form.PageControl->TabsVisible());
        QVERIFY(window.Form.ReadmeMemo->toPlainText().isEmpty());
        QVERIFY(!QGuiApplication::overrideCursor());
        // The row that was being built when the first device threw stays in the list.
        QCOMPARE(window.Form.RowCount(), 1);
    }

    // Every gesture that newly selects a row flips its check mark, and nothing else does.
    // Steps: c<n> click row n, C<n> Ctrl+click, S<n> Shift+click, r<n> right click, b<n> click
    // the check box, e click below the rows, and the keys down, up, sdown, sup (with Shift).
    // Marks: x checked / s selected, one character a row.
    void selectionGesturesFlipChecks_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("selected");
        // A plain click selects row 1 only and checks it, while row 0 keeps the check it got:
        // "xx." with ".s.".
        QTest::newRow("click checks; another click checks that one too") << "c0 c1"
                                                                         << "xx."
                                                                         << ".s.";
        QTest::newRow("click on the selected row again") << "c0 c0"
                                                         << "x.."
                                                         << "s..";
        QTest::newRow("Ctrl+click adds and flips") << "c0 C2"
                                                   << "x.x"
                                                   << "s.s";
        QTest::newRow("Ctrl+click deselects and keeps the mark") << "c0 C2 C0"
                                                                 << "x.x"
                                                                 << "..s";
        QTest::newRow("Shift+click flips every newly selected row") << "c0 S2"
                                                                    << "xxx"
                                                                    << "sss";
        // Row 1 is checked by its box first. Shift+click newly selects it, which flips it off:
        // "x.x".
        QTest::newRow("Shift+click over a checked row unchecks it") << "b1 c0 S2"
                                                                    << "x.x"
                                                                    << "sss";
        QTest::newRow("down arrow") << "c0 down"
                                    << "xx."
                                    << ".s.";
        // Up goes back onto row 0, which is checked, and newly selecting it flips it off: ".x.".
        QTest::newRow("up arrow back onto a checked row") << "c0 down up"
                                                          << ".x."
                                                          << "s..";
        QTest::newRow("Shift+down extends") << "c0 sdown sdown"
                                            << "xxx"
                                            << "sss";
        // Shift+Up shrinks the selection. Nothing is newly selected, so the checks stay "xxx".
        QTest::newRow("Shift+up shrinks without a change") << "c0 sdown sdown sup"
                                                           << "xxx"
                                                           << "ss.";
        // A right click on a checked row that is not selected selects it and unchecks it.
        QTest::newRow("right click on a checked, unselected row") << "b2 r2"
                                                                  << "..."
                                                                  << "..s";
        QTest::newRow("right click inside the selection") << "c0 C1 r1"
                                                          << "xx."
                                                          << "ss.";
        // A check box click toggles only that row and leaves the selection alone.
        QTest::newRow("check box of the selected row") << "c0 b0"
                                                       << "..."
                                                       << "s..";
        QTest::newRow("check box of another row") << "c0 b2"
                                                  << "x.x"
                                                  << "s..";
        // A click below the rows clears the selection but keeps every check.
        QTest::newRow("click below the rows deselects, keeps marks") << "c0 C1 e"
                                                                     << "xx."
                                                                     << "...";
    }
    // Replays the steps on the device page and compares each row's check and selection marks.
    void selectionGesturesFlipChecks() {
        QFETCH(QString, steps);
        QFETCH(QString, checked);
        QFETCH(QString, selected);
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        form.ListView->setFocus();
        QWidget *viewport = form.ListView->viewport();
        // The key steps with their modifiers. Any other step is a mouse step or "e".
        const QHash<QString, std::pair<int, Qt::KeyboardModifiers>> keys{
            {"down", {Qt::Key_Down, {}}},
            {"up", {Qt::Key_Up, {}}},
            {"sdown", {Qt::Key_Down, Qt::ShiftModifier}},
            {"sup", {Qt::Key_Up, Qt::ShiftModifier}},
        };
        for (const QString &step : steps.split(' ')) {
            if (keys.contains(step)) {
                Key(keys[step].first, keys[step].second);
                continue;
            }
            if (step == "e") {
                // 5 pixels above the bottom of the viewport, below the three rows.
                QTest::mouseClick(viewport, Qt::LeftButton, {}, {5, viewport->height() - 5});
                continue;
            }
            // The row number follows the letter. Mouse steps aim at the centre of the row.
            const QPoint onRow =
                form.ListView->visualItemRect(form.Row(step.mid(1).toInt())).center();
            switch (step.at(0).toLatin1()) {
            case 'c':
                QTest::mouseClick(viewport, Qt::LeftButton, {}, onRow);
                break;
            case 'C':
                QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, onRow);
                break;
            case 'S':
                QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, onRow);
                break;
            case 'r':
                QTest::mouseClick(viewport, Qt::RightButton, {}, onRow);
                break;
            case 'b':
                ClickCheckBox(form, step.mid(1).toInt());
                break;
            default:
                // An unknown letter fails instead of being skipped silently.
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        QString checks, selection;
        for (int row = 0; row < form.RowCount(); ++row) {
            checks += form.RowChecked(row) ? 'x' : '.';
            selection += form.RowSelected(row) ? 's' : '.';
        }
        QCOMPARE(checks, checked);
        QCOMPARE(selection, selected);
    }

    // A double click makes the check marks equal to the selection and moves on, when any row
    // is selected once the click has done its selecting.
    void doubleClickChecksTheSelectionAndMovesOn_data() {
        QTest::addColumn<QString>("checkBoxes"); // rows whose check box is clicked first
        QTest::addColumn<int>("selectFirst");    // row clicked before, or -1
        QTest::addColumn<int>("doubleClickRow"); // -1: below the rows
        QTest::addColumn<bool>("onCheckBox");    // the double click hits the row's check box
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("page");
        // Row 1 is checked by its box, then row 0 is clicked and so checked. The double click on
        // row 0 leaves only row 0 checked: "x..", page 2.
        QTest::newRow("A and B checked, A selected, on A") << "1" << 0 << 0 << false << "x.." << 2;
        QTest::newRow("on an unselected row") << "02" << -1 << 1 << false << ".x." << 2;
        // Rows 0 and 2 are checked, then clicking row 0 flips it off. The double click below
        // deselects everything, so nothing changes: "..x", page 1.
        QTest::newRow("below the rows: nothing selected") << "02" << 0 << -1 << false << "..x" << 1;
        QTest::newRow("check box of an unselected row") << "" << -1 << 1 << true << ".x." << 2;
        QTest::newRow("check box of a checked, unselected row")
            << "1" << 0 << 1 << true << ".x." << 2;
        QTest::newRow("check box of the selected row") << "" << 2 << 2 << true << "..x" << 2;
        QTest::newRow("check box of a row in the selection") << "" << 0 << 0 << true << "x.." << 2;
    }
    void doubleClickChecksTheSelectionAndMovesOn() {
        QFETCH(QString, checkBoxes);
        QFETCH(int, selectFirst);
        QFETCH(int, doubleClickRow);
        QFETCH(bool, onCheckBox);
        QFETCH(QString, checked);
        QFETCH(int, page);
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        for (QChar row : checkBoxes)
            ClickCheckBox(form, row.digitValue());
        // The click that selects first, with its usual check flip.
        if (selectFirst >= 0)
            ClickRow(form, selectFirst);
        QWidget *viewport = form.ListView->viewport();
        // The spot below the rows, a row's check box, or its centre.
        const QPoint at = doubleClickRow < 0 ? QPoint(5, viewport->height() - 5)
                          : onCheckBox
                              ? form.ListView->CheckBoxRect(form.Row(doubleClickRow)).center()
                              : form.ListView->visualItemRect(form.Row(doubleClickRow)).center();
        // A person's double click: press, release, press with the double click, release.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);

        // One mark per row, compared with the expected checks.
        QString checks;
        for (int row = 0; row < form.RowCount(); ++row)
            checks += form.RowChecked(row) ? 'x' : '.';
        QCOMPARE(checks, checked);
        QCOMPARE(form.PageIndex(), page);
        // On the update page the checked rows must have made the page ready.
        if (page == 2) {
            QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
            QVERIFY(form.ProgramBtn->isEnabled());
        }
    }

    // The middle button neither selects nor checks, with a click, a double click or a drag.
    void middleButtonChangesNothing() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 0);
        QWidget *viewport = form.ListView->viewport();
        const QPoint onRow1 = form.ListView->visualItemRect(form.Row(1)).center();
        const QPoint onRow2 = form.ListView->visualItemRect(form.Row(2)).center();
        // Middle clicks on a row and on a check box.
        QTest::mouseClick(viewport, Qt::MiddleButton, {}, onRow1);
        QTest::mouseClick(viewport, Qt::MiddleButton, {},
                          form.ListView->CheckBoxRect(form.Row(2)).center());
        QTest::mousePress(viewport, Qt::MiddleButton, {}, onRow1);
        QTest::mouseDClick(viewport, Qt::MiddleButton, {}, onRow1);
        QTest::mouseRelease(viewport, Qt::MiddleButton, {}, onRow1);
        // A drag with the middle button held, from row 1 to row 2, sent as a move event carrying
        // the held button.
        QTest::mousePress(viewport, Qt::MiddleButton, {}, onRow1);
        QMouseEvent drag(QEvent::MouseMove, onRow2, viewport->mapToGlobal(onRow2), Qt::NoButton,
                         Qt::MiddleButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drag);
        QTest::mouseRelease(viewport, Qt::MiddleButton, {}, onRow2);
        QVERIFY(form.RowChecked(0) && form.RowSelected(0));
        for (int row : {1, 2})
            QVERIFY(!form.RowChecked(row) && !form.RowSelected(row));
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        // No document was opened, so the double click did not open release notes either.
        QVERIFY(window.Fakes.Documents.Opened.isEmpty());
    }

    // Shift+F10 opens the row menu where the Menu key does, for the rows the keys selected.
    void keyboardOpensTheRowMenu_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void keyboardOpensTheRowMenu() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        // Enter moves from the readme to the device page, and the focus lands on the list.
        Key(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.ListView);
        Key(Qt::Key_Down);
        // Down selects a row. Which one depends on where the current row was, so either row is
        // accepted.
        QVERIFY(form.RowSelected(0) || form.RowSelected(1));
        Key(key, Qt::KeyboardModifiers(modifiers));
        QTRY_VERIFY(form.PopupMenu1->isVisible());
        QVERIFY(form.ReadMe1->isEnabled() && form.FlashLEDs1->isEnabled());
        form.PopupMenu1->close();
    }

    // Select All checks and selects every row, and leaves checked any row that already was,
    // instead of flipping it. Select None clears both.
    void selectAllAndSelectNone() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 1); // checked before: selecting all still leaves it checked
        QTest::mouseClick(form.SelectAllBtn, Qt::LeftButton);
        QVERIFY(AllCheckedAndSelected(form));
        QVERIFY(form.NextBtn->isEnabled());
        QTest::mouseClick(form.SelectNoneBtn, Qt::LeftButton);
        for (int row = 0; row < 3; ++row)
            QVERIFY(!form.RowChecked(row) && !form.RowSelected(row));
        QVERIFY(!form.NextBtn->isEnabled());
    }

    // A menu opened below the rows has its row entries disabled. Opened on a selected row, they
    // are enabled.
    void contextMenuFollowsTheSelection() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        // Sends a context menu event at the point, as a right click would, and waits for the menu
        // to show.
        const auto openMenu = [&](QPoint at) {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at,
                                    form.ListView->viewport()->mapToGlobal(at));
            QApplication::sendEvent(form.ListView->viewport(), &event);
            QTRY_VERIFY(form.PopupMenu1->isVisible());
        };
        openMenu({5, form.ListView->viewport()->height() - 5});
        QVERIFY(!form.ReadMe1->isEnabled() && !form.FlashLEDs1->isEnabled());
        form.PopupMenu1->close();

        // A right click on a checked row that is not selected selects and unchecks it first.
        ClickCheckBox(form, 2);
        QVERIFY(form.RowChecked(2) && !form.RowSelected(2));
        const QPoint onRow = form.ListView->visualItemRect(form.Row(2)).center();
        // The right click selects row 2 and flips its check off, the same as in the gesture table.
        QTest::mouseClick(form.ListView->viewport(), Qt::RightButton, {}, onRow);
        QVERIFY(form.RowSelected(2) && !form.RowChecked(2));
        openMenu(onRow);
        QVERIFY(form.ReadMe1->isEnabled() && form.FlashLEDs1->isEnabled());
        form.PopupMenu1->close();
    }

    // Between LED steps the window draws itself, while timers and device changes wait for the
    // blinking's end; each step waits as long as asked.
    void windowDrawsWhileLedsBlink() {
        struct TSeen {
            int Paints = 0;
            bool TimerFired = false;
            // Starts high so that the first measured pause lowers it.
            qint64 ShortestMs = 1000;
        };
        class TWaitingForm : public TMainForm {
        public:
            using TMainForm::TMainForm;
            std::function<void()> AfterPause;
            TSeen *Seen = nullptr;

        protected:
            // Pauses of 20 ms keep the test short. Each is timed so that a pause returning early
            // would show.
            void Pause(int) override { // shorter than in use; the steps' times are tested above
                QElapsedTimer clock;
                clock.start();
                TMainForm::Pause(20);
                Seen->ShortestMs = std::min(Seen->ShortestMs, clock.elapsed());
            }
        };
        class TPaintCounter : public QObject {
        public:
            int *Paints = nullptr;
            bool eventFilter(QObject *, QEvent *event) override {
                *Paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        // Paints of Label2 only, counted from after its new text.
        TSeen seen;
        counter.Paints = &seen.Paints;
        TDeviceChanges changes;
        TFakeServices fakes;
        AddThreeDevices(fakes.Can);
        TWaitingForm form(fakes.Services());
        form.Seen = &seen;
        QVERIFY(ShowWatching(form, changes));
        form.NextBtnClick();
        // Only row 1 is checked, so the blinking opens channel 1 alone.
        ClickCheckBox(form, 1);
        QTest::qWait(50);
        form.Label2->installEventFilter(&counter);
        form.Label2->setText(QStringLiteral("drawn while blinking"));
        // A 10 ms timer and a device change are both due during the blinking, and neither may be
        // handled until it ends.
        QTimer::singleShot(10, &form, [&] { seen.TimerFired = true; });
        QVERIFY(changes.Send());
        fakes.Can.Log.Clear();

        form.FlashLEDs1->trigger();

        // The label was drawn during the blinking, the timer had not fired, and no pause was
        // shorter than 20 ms.
        QVERIFY(seen.Paints > 0);
        QVERIFY(!seen.TimerFired);
        QVERIFY(seen.ShortestMs >= 20);
        // The blinking's calls, then the refresh the device change asked for, once the monitor
        // has seen the burst of changes end.
        QCOMPARE(CallsOf(fakes.Can.Log).mid(0, 2),
                 (QStringList{"canInitializeLibrary()", "canOpenChannel(1, 0)"}));
        // After the blinking's calls, the channel is closed and the library unloaded. The refresh
        // requested by the device change follows, with its own unload, initialize and count.
        QTRY_COMPARE(CallsOf(fakes.Can.Log).mid(12, 5),
                     (QStringList{"canClose(101)", "canUnloadLibrary()", "canUnloadLibrary()",
                                  "canInitializeLibrary()", "canGetNumberOfChannels()"}));
        // That refresh unchecked row 1, and the timer fires once the event loop runs again.
        QVERIFY(!form.RowChecked(1));
        QTRY_VERIFY(seen.TimerFired);
    }

    // Flash LEDs blinks the checked rows, not the selected ones, then unloads the library. With
    // nothing checked it only initializes and unloads.
    void flashLedsBlinksTheCheckedRows() {
        TThreeDevicesWindow window;
        TTestForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        // Row 2 checked by its box. Row 0 clicked twice: selected and still checked. Row 1
        // selected but unchecked.
        ClickCheckBox(form, 2);
        ClickRow(form, 0);
        ClickRow(form, 0); // selected and still checked
        form.Row(1)->setSelected(true);
        form.Row(1)->setCheckState(0, Qt::Unchecked); // selected, not checked
        window.Fakes.Can.Log.Clear();

        // Through the context menu, as a person would.
        const QPoint onRow = form.ListView->visualItemRect(form.Row(0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, onRow,
                                form.ListView->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(form.ListView->viewport(), &event);
        QTRY_VERIFY(form.PopupMenu1->isVisible());
        // The menu is open a moment, as in a person's hand: what its showing sets off is done.
        QCoreApplication::processEvents();
        QTest::mouseClick(form.PopupMenu1, Qt::LeftButton, {},
                          form.PopupMenu1->actionGeometry(form.FlashLEDs1).center());
        QTRY_VERIFY(!form.PopupMenu1->isVisible());
        const QStringList calls = CallsOf(window.Fakes.Can.Log);
        QCOMPARE(calls.first(), QStringLiteral("canInitializeLibrary()"));
        // Only channels 0 and 2, the checked ones, are opened.
        QCOMPARE(calls.filter(QStringLiteral("canOpenChannel")),
                 (QStringList{"canOpenChannel(0, 0)", "canOpenChannel(2, 0)"}));
        // Ten flash calls whose first argument begins 100 and ten beginning 102. None begin 101.
        QCOMPARE(calls.filter(QStringLiteral("zqFlashLeds(100")).size(), 10);
        QCOMPARE(calls.filter(QStringLiteral("zqFlashLeds(101")).size(), 0);
        QCOMPARE(calls.filter(QStringLiteral("zqFlashLeds(102")).size(), 10);
        QCOMPARE(calls.last(), QStringLiteral("canUnloadLibrary()"));
        // Twenty pauses of 300 ms each: QList<int>(20, 300) holds 20 copies of 300.
        QCOMPARE(form.Pauses, QList<int>(20, 300));
        QVERIFY(!QGuiApplication::overrideCursor());

        // The library was unloaded; the next refresh loads it again.
        window.Fakes.Can.Log.Clear();
        // The next refresh unloads and initializes as usual, even though the library was already
        // unloaded.
        form.ListView->setFocus();
        Key(Qt::Key_F5);
        QCOMPARE(CallsOf(window.Fakes.Can.Log).mid(0, 2),
                 (QStringList{"canUnloadLibrary()", "canInitializeLibrary()"}));

        // With every row unchecked and row 1 selected, blinking opens nothing: only the initialize
        // and unload calls remain.
        form.SelectNoneBtnClick();
        form.Row(1)->setSelected(true);
        form.Row(1)->setCheckState(0, Qt::Unchecked);
        window.Fakes.Can.Log.Clear();
        form.FlashLEDs1->trigger();
        QCOMPARE(CallsOf(window.Fakes.Can.Log),
                 (QStringList{"canInitializeLibrary()", "canUnloadLibrary()"}));
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TMainFormTest>(argc, argv);
}

#include "tst_mainform.moc"
