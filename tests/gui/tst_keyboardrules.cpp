// The keyboard and focus rules (TKeyboardRules): which control gets the focus, which button Enter
// presses and wears the default frame, what Esc does, and the window's shortcuts over the
// controls' own keys; in the wizard window, driven as a person would, and on a small window of
// their own.
#include "GuardedTestMain.h"
#include "WindowFixtures.h"

#include "TKeyboardRules.h"
#include "TPageControl.h"
#include "TProgressLogBox.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// A window of two pages over Next and Close, under the rules: the first page a text box and a
// button, the second a disabled button and another; Ctrl+A is the window's shortcut.
struct TSmallWindow {
    QWidget Window;
    QTabWidget *Pages = new QTabWidget(&Window);
    QWidget *First = new QWidget;
    QWidget *Second = new QWidget;
    QPlainTextEdit *Box = new QPlainTextEdit(First);
    QPushButton *OnFirst = new QPushButton(QStringLiteral("One"), First);
    QPushButton *Disabled = new QPushButton(QStringLiteral("Two"), Second);
    QPushButton *OnSecond = new QPushButton(QStringLiteral("Three"), Second);
    QPushButton *Next = new QPushButton(QStringLiteral("Next"), &Window);
    QPushButton *Close = new QPushButton(QStringLiteral("Close"), &Window);
    QAction *SelectAll = new QAction(QStringLiteral("Select All"), &Window);
    QSignalSpy NextClicks{Next, &QPushButton::clicked};
    QSignalSpy CloseClicks{Close, &QPushButton::clicked};
    QSignalSpy SelectAllRuns{SelectAll, &QAction::triggered};
    std::unique_ptr<TKeyboardRules> Rules;

    TSmallWindow() {
        auto *firstLayout = new QVBoxLayout(First);
        firstLayout->addWidget(Box);
        firstLayout->addWidget(OnFirst);
        auto *secondLayout = new QVBoxLayout(Second);
        secondLayout->addWidget(Disabled);
        secondLayout->addWidget(OnSecond);
        Disabled->setEnabled(false);
        Pages->addTab(First, QStringLiteral("First"));
        Pages->addTab(Second, QStringLiteral("Second"));
        auto *layout = new QVBoxLayout(&Window);
        layout->addWidget(Pages);
        layout->addWidget(Next);
        layout->addWidget(Close);
        for (QPushButton *button : {OnFirst, Disabled, OnSecond, Next, Close})
            button->setAutoDefault(false);
        Box->setTabChangesFocus(true);
        SelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
        SelectAll->setShortcutContext(Qt::WindowShortcut);
        Window.addAction(SelectAll);
        Rules = std::make_unique<TKeyboardRules>(
            Window, *Pages, QList<QWidget *>{Box, OnFirst, Disabled, OnSecond, Next, Close}, *Next,
            *Close);
    }
    ~TSmallWindow() { Rules.reset(); }

    // The window's own key handling, as TMainForm hands it to the rules.
    void Press(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        if (!Rules->WindowKeyPress(&event))
            QApplication::sendEvent(QApplication::focusWidget(), &event);
    }
};

} // namespace

class TKeyboardRulesTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTemporaryPackage> Package;

private slots:
    void init() {
        Package = std::make_unique<TTemporaryPackage>();
        QVERIFY(Package->Folder.isValid());
    }
    void cleanup() {
        Package.reset();
        QVERIFY(QApplication::topLevelWidgets().size() <= 1 ||
                std::none_of(QApplication::topLevelWidgets().begin(),
                             QApplication::topLevelWidgets().end(),
                             [](QWidget *w) { return w->isVisible(); }));
    }

    // On a window of their own: the first control of the showing page that can take the focus
    // gets it; Enter presses the default button, or the button the user tabbed onto, which alone
    // wears the frame; in a text box the user clicked into Enter and Esc stay in the box; the
    // window's shortcut wins over the box's own Ctrl+A.
    void rulesOnASmallWindow() {
        TSmallWindow small;
        QVERIFY(ShowWindow(small.Window));
        small.Rules->FocusFirstControl();
        QCOMPARE(QApplication::focusWidget(), small.Box);
        QVERIFY(small.Next->isDefault());
        Key(Qt::Key_Return); // put there by the program: Enter moves on
        QCOMPARE(small.NextClicks.size(), 1);
        QVERIFY(small.Box->toPlainText().isEmpty());

        small.Box->setPlainText(QStringLiteral("text"));
        Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(small.SelectAllRuns.size(), 1);
        QVERIFY(!small.Box->textCursor().hasSelection());

        QTest::mouseClick(small.Box->viewport(), Qt::LeftButton);
        QCOMPARE(small.Rules->EnterButton(), nullptr);
        QVERIFY(!small.Next->isDefault());
        Key(Qt::Key_Return);
        Key(Qt::Key_Escape);
        QCOMPARE(small.NextClicks.size(), 1);
        QCOMPARE(small.CloseClicks.size(), 0);
        QCOMPARE(small.Box->document()->blockCount(), 2);

        small.Pages->setCurrentWidget(small.Second);
        small.Rules->FocusFirstControl();
        QCOMPARE(QApplication::focusWidget(), small.OnSecond);
        QCOMPARE(small.Rules->EnterButton(), small.Next);
        Key(Qt::Key_Tab); // onto Next, then Close, by the user
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), small.Close);
        QCOMPARE(small.Rules->EnterButton(), small.Close);
        QVERIFY(small.Close->isDefault() && !small.Next->isDefault());
        small.Press(Qt::Key_Return);
        QCOMPARE(small.CloseClicks.size(), 1);
        QCOMPARE(small.NextClicks.size(), 1);

        // Next hidden: it answers nothing and wears no frame, until Close is made the default.
        small.Next->hide();
        small.OnSecond->setFocus(Qt::OtherFocusReason);
        QVERIFY(!small.Next->isDefault() && !small.Close->isDefault());
        small.Press(Qt::Key_Return);
        QCOMPARE(small.NextClicks.size(), 1);
        small.Rules->MakeTheDefault(*small.Close);
        QCOMPARE(QApplication::focusWidget(), small.Close);
        QVERIFY(small.Close->isDefault());
        small.OnSecond->setFocus(Qt::OtherFocusReason);
        small.Press(Qt::Key_Return);
        QCOMPARE(small.CloseClicks.size(), 2);
        small.Press(Qt::Key_Escape);
        QCOMPARE(small.CloseClicks.size(), 3);
    }

    void tabOrder() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 0); // Next and Back are both enabled now
        form.ListView->setFocus();
        QWidget *expected[] = {form.RefreshBtn, form.SelectAllBtn, form.SelectNoneBtn, form.NextBtn,
                               form.CloseBtn,   form.BackBtn,      form.ListView};
        for (QWidget *widget : expected) {
            Key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), widget);
        }
        form.NextBtnClick();
        form.Memo1->setFocus();
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.ProgramBtn);
    }

    void enterAndEscape_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expectedPage");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("readmeText");
        QTest::newRow("Enter in the instructions")
            << 0 << "ReadmeMemo" << int(Qt::Key_Return) << 0 << false << "\n";
        QTest::newRow("keypad Enter in the instructions")
            << 0 << "ReadmeMemo" << int(Qt::Key_Enter) << 0 << false << "\n";
        QTest::newRow("Esc in the instructions")
            << 0 << "ReadmeMemo" << int(Qt::Key_Escape) << 0 << false << "";
        QTest::newRow("Esc in the log") << 2 << "Memo1" << int(Qt::Key_Escape) << 2 << false << "";
        QTest::newRow("Enter in the list")
            << 1 << "ListView" << int(Qt::Key_Return) << 2 << false << "";
        QTest::newRow("Esc in the list")
            << 1 << "ListView" << int(Qt::Key_Escape) << 1 << true << "";
        QTest::newRow("Enter on a list button")
            << 1 << "RefreshBtn" << int(Qt::Key_Return) << 1 << false << "";
        QTest::newRow("Enter on Back") << 1 << "BackBtn" << int(Qt::Key_Return) << 0 << false << "";
        QTest::newRow("Esc on Next") << 0 << "NextBtn" << int(Qt::Key_Escape) << 0 << true << "";
        QTest::newRow("Enter on Start")
            << 2 << "ProgramBtn" << int(Qt::Key_Return) << 2 << false << "";
    }
    void enterAndEscape() {
        QFETCH(int, page);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, expectedPage);
        QFETCH(bool, closed);
        QFETCH(QString, readmeText);
        TThreeDevicesWindow window;
        WriteReadme({});
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        form.Row(0)->setCheckState(0, Qt::Checked);
        form.ShowPage(page);
        form.PageControlChange();
        // Put there by the user: a click into a text box, Tab onto anything else.
        QWidget *control = form.findChild<QWidget *>(focus);
        if (auto *textBox = qobject_cast<QPlainTextEdit *>(control))
            QTest::mouseClick(textBox->viewport(), Qt::LeftButton);
        else
            control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);

        Key(key);
        QCOMPARE(form.PageIndex(), expectedPage);
        QTRY_COMPARE(!form.isVisible(), closed);
        QCOMPARE(form.ReadmeMemo->toPlainText(), readmeText);
    }

    // The focus starts in the instructions, put there by the program: Enter moves on and Esc
    // closes, as anywhere outside a text box the user clicked into.
    void enterRightAfterTheStartMovesOn() {
        TWindowFixture window;
        WriteReadme("instructions\n");
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QCOMPARE(QApplication::focusWidget(), form.ReadmeMemo);
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        QCOMPARE(form.ReadmeMemo->toPlainText(), QStringLiteral("instructions"));
    }
    void escapeRightAfterTheStartCloses() {
        TWindowFixture window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QCOMPARE(QApplication::focusWidget(), form.ReadmeMemo);
        Key(Qt::Key_Escape);
        QTRY_VERIFY(!form.isVisible());
    }

    // The whole road by keyboard: the focus goes to each page's first control, never onto a
    // button by itself, and Enter moves on until a successful run, after which it closes.
    void keyboardRoadProgramsEveryDevice() {
        TThreeDevicesWindow window; // Leaf qcanl 3, Mini qcany 5, Pro qcanyr 7
        TFakeServices &fakes = window.Fakes;
        FitThreeDevices(fakes, "tamoflash.ini", "orbelflash.ini", "orbelflash.ini");
        WriteReadme("instructions\n");
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QCOMPARE(QApplication::focusWidget(), form.ReadmeMemo);
        QVERIFY(form.NextBtn->isDefault());

        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        QCOMPARE(QApplication::focusWidget(), form.ListView);
        QCOMPARE(form.ReadmeMemo->toPlainText(), QStringLiteral("instructions"));
        // Next is disabled: Enter goes nowhere, and no button shows the default frame.
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        QVERIFY(form.isVisible());
        QCOMPARE(QApplication::focusWidget(), form.ListView);
        QVERIFY(!form.NextBtn->isDefault() && !form.CloseBtn->isDefault());

        Key(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(form.NextBtn->isDefault());
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Ready to start programming..."));
        Key(Qt::Key_Return);
        QVERIFY(form.isVisible());
        QVERIFY(form.Memo1->toPlainText().isEmpty());

        Key(Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(form.StatusText->text(), QStringLiteral("Success!"));
        const auto made = [](const TFakeFlashTables &library, const std::string &call) {
            const std::vector<std::string> calls = library.Log.Calls();
            return std::count(calls.begin(), calls.end(), call);
        };
        QCOMPARE(made(fakes.TamoFlash, "DoProgram(3)"), 1);
        QCOMPARE(made(fakes.TamoFlash, "cleanup_and_reset(3)"), 1);
        QCOMPARE(made(fakes.OrbelFlash, R"(DoProgramOrbel("qcany", 5))"), 1);
        QCOMPARE(made(fakes.OrbelFlash, R"(DoProgramOrbel("qcanyr", 7))"), 1);
        QVERIFY(form.CloseBtn->isDefault());
        Key(Qt::Key_Return);
        QTRY_VERIFY(!form.isVisible());
    }

    // Back leads to each page's first control too.
    void backPutsTheFocusOnThePagesFirstControl() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        Key(Qt::Key_Return);
        Key(Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        Key(Qt::Key_B, Qt::AltModifier); // a mnemonic clicks after a short delay
        QTRY_COMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        QCOMPARE(QApplication::focusWidget(), form.ListView);
        QTest::mouseClick(form.BackBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex(), int(TMainForm::ReadmePage));
        QCOMPARE(QApplication::focusWidget(), form.ReadmeMemo);
    }

    // A button the user tabbed onto answers Enter and shows the default frame; once it is
    // disabled under the focus, the focus goes to the page's first control, not to Close.
    void buttonDisabledUnderTheFocus_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("F5") << "F5";
        QTest::newRow("device change") << "device change";
        QTest::newRow("Select None") << "Select None";
    }
    void buttonDisabledUnderTheFocus() {
        QFETCH(QString, how);
        TDeviceChanges changes;
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWatching(form, changes));
        Key(Qt::Key_Return);
        Key(Qt::Key_A, Qt::ControlModifier);
        for (int tab = 0; tab < 4; ++tab) // Refresh, Select All, Select None, Next
            Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.NextBtn);
        QVERIFY(form.NextBtn->isDefault());
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.CloseBtn);
        QVERIFY(form.CloseBtn->isDefault() && !form.NextBtn->isDefault());
        Key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), form.NextBtn);

        if (how == "F5")
            Key(Qt::Key_F5);
        else if (how == "device change")
            QVERIFY(changes.Send());
        else
            form.SelectNoneAction->trigger();
        QTRY_VERIFY(!form.NextBtn->isEnabled());
        QCOMPARE(QApplication::focusWidget(), form.ListView);
        QVERIFY(!form.NextBtn->isDefault() && !form.CloseBtn->isDefault());
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        QVERIFY(form.isVisible());
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
    }

    void closeBecomesTheDefault() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        form.BackBtn->hide();
        form.NextBtn->hide();
        form.MakeCloseTheDefault();
        QCOMPARE(QApplication::focusWidget(), form.CloseBtn);
        form.ListView->setFocus();
        Key(Qt::Key_Return);
        QTRY_VERIFY(!form.isVisible());
    }

    void shortcutsActOnEveryPageAndControl_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        QTest::newRow("instructions") << 0 << "ReadmeMemo";
        QTest::newRow("instructions, Next") << 0 << "NextBtn";
        QTest::newRow("device list") << 1 << "ListView";
        QTest::newRow("device page button") << 1 << "SelectNoneBtn";
        QTest::newRow("log") << 2 << "Memo1";
        QTest::newRow("Start") << 2 << "ProgramBtn";
    }
    void shortcutsActOnEveryPageAndControl() {
        QFETCH(int, page);
        QFETCH(QString, focus);
        TThreeDevicesWindow window;
        WriteReadme("first line\nsecond line\n");
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        form.Row(0)->setCheckState(0, Qt::Checked); // Start is enabled on the update page
        form.ShowPage(page);
        form.PageControlChange();
        form.findChild<QWidget *>(focus)->setFocus();
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);

        Key(Qt::Key_A, Qt::ControlModifier);
        QVERIFY(AllCheckedAndSelected(form));
        QVERIFY(!form.ReadmeMemo->textCursor().hasSelection());
        QVERIFY(!form.Memo1->textCursor().hasSelection());

        window.Fakes.Can.Log.Clear();
        Key(Qt::Key_F5);
        QCOMPARE(CallsOf(window.Fakes.Can.Log).value(0), QStringLiteral("canUnloadLibrary()"));
        QCOMPARE(form.RowCount(), 3);
        for (int row = 0; row < 3; ++row)
            QVERIFY(!form.RowChecked(row));
        QCOMPARE(form.PageIndex(), page);
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TKeyboardRulesTest>(argc, argv);
}

#include "tst_keyboardrules.moc"
