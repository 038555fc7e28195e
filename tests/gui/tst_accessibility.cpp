// What assistive technology learns of the window, through Qt's accessibility interfaces (the
// AT-SPI test in tests/accessibility reads the same through the desktop's bus): every control is
// named, each device row reads as its device and reports its check box, the status text is named
// by what it says, the run table reads each device and tells each of its steps, and every command
// can be reached from the keyboard, Space checking the current row.
#include "GuardedTestMain.h"
#include "WindowFixtures.h"

#include "TRunTable.h"
#include "TUpdatePage.h"
#include "Verification.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Every interface under root that is showing.
void Walk(QAccessibleInterface *root, const std::function<void(QAccessibleInterface *)> &visit) {
    if (root == nullptr || root->state().invisible)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        Walk(root->child(i), visit);
}

// The controls on the showing page and the bottom bar that go unnamed.
QStringList UnnamedControls(TMainForm &form) {
    QStringList unnamed;
    Walk(QAccessible::queryAccessibleInterface(&form), [&](QAccessibleInterface *node) {
        switch (node->role()) {
        case QAccessible::PushButton:
        case QAccessible::EditableText:
        case QAccessible::StaticText:
        case QAccessible::Tree:
        case QAccessible::List:
        case QAccessible::Table:
        case QAccessible::PageTab:
            if (node->text(QAccessible::Name).trimmed().isEmpty() && node->object())
                unnamed.append(node->object()->objectName());
            break;
        default:
            break;
        }
    });
    return unnamed;
}

// The first cell of a row of the run table, read afresh as assistive technology meeting the page
// reads it: the headless platform has no bridge, which is what tells Qt's accessible table of the
// rows the table was given anew.
QAccessibleInterface *RunCell(TRunTable *table, int row) {
    if (QAccessibleInterface *old = QAccessible::queryAccessibleInterface(table))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(old));
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(table);
    return node && node->tableInterface()
               ? node->tableInterface()->cellAt(row, TRunTable::DeviceColumn)
               : nullptr;
}

QAccessibleInterface *RowCell(TMainForm &form, int row) {
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(form.ListView);
    return list && list->tableInterface() ? list->tableInterface()->cellAt(row, 0) : nullptr;
}

} // namespace

class TAccessibilityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TTemporaryPackage> Package;

private slots:
    void init() {
        Package = std::make_unique<TTemporaryPackage>();
        WriteReadme("Instructions\n");
    }
    void cleanup() { Package.reset(); }

    // On each page every control is named; the pages, the text boxes and the arrows of the
    // navigation buttons are named for what they are.
    void everyControlIsNamed() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        QCOMPARE(QAccessible::queryAccessibleInterface(&form)->role(), QAccessible::Window);
        for (int page = 0; page < 3; ++page) {
            form.ShowPage(page);
            form.PageControlChange();
            QCoreApplication::processEvents();
            QVERIFY2(UnnamedControls(form).isEmpty(),
                     qPrintable(QStringLiteral("page %1: %2")
                                    .arg(page)
                                    .arg(UnnamedControls(form).join(QLatin1Char(' ')))));
        }
        const auto name = [](QObject *object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Name);
        };
        const auto description = [](QObject *object) {
            return QAccessible::queryAccessibleInterface(object)->text(QAccessible::Description);
        };
        QCOMPARE(name(form.NextBtn), QStringLiteral("Next"));
        QCOMPARE(name(form.BackBtn), QStringLiteral("Back"));
        QCOMPARE(name(form.ReadmeMemo), QStringLiteral("Instructions"));
        QCOMPARE(name(form.ListView), QStringLiteral("Devices"));
        QCOMPARE(name(form.Memo1), QStringLiteral("Log"));
        QCOMPARE(name(form.SelectDevicesSheet), QStringLiteral("Select Devices"));
        QCOMPARE(name(form.ProgramBtn), QStringLiteral("Start Upgrade"));
        const QList<QObject *> described{form.ListView,      form.RefreshBtn, form.SelectAllBtn,
                                         form.SelectNoneBtn, form.ProgramBtn, form.NextBtn,
                                         form.BackBtn,       form.Memo1,      form.ReadmeMemo};
        for (QObject *control : described)
            QVERIFY2(!description(control).isEmpty(), qPrintable(control->objectName()));
    }

    // A row reads as its device, serial, firmware and offered firmware; its check box is
    // checkable, and each change of it is told.
    void rowsReadAsTheirDevice() {
        TThreeDevicesWindow window;
        TTestForm &form = window.Form;
        form.NewVersion = [](QTreeWidgetItem *row, uint32_t, uint32_t) {
            return row->text(0) == QLatin1String("Mini") ? QString() : QStringLiteral("9.8.7");
        };
        QVERIFY(ShowDevicePage(form));
        QAccessibleInterface *leaf = RowCell(form, 0);
        QVERIFY(leaf != nullptr);
        QCOMPARE(leaf->text(QAccessible::Name),
                 QStringLiteral("Leaf, serial 11234, firmware %1, offered 9.8.7")
                     .arg(form.RowFirmwareVersion(0)));
        QCOMPARE(RowCell(form, 1)->text(QAccessible::Name),
                 QStringLiteral("Mini, serial -20, firmware %1, no new firmware in the package")
                     .arg(form.RowFirmwareVersion(1)));
        QVERIFY(leaf->state().checkable);
        QVERIFY(!leaf->state().checked);

        ClickCheckBox(form, 0);
        QVERIFY(form.RowChecked(0));
        QVERIFY(leaf->state().checked);
    }

    // The status text's name is its text, whatever the run says (the AT-SPI test hears each
    // change as a change of name: the headless platform has no bridge to send it).
    void statusTextIsNamedByItsText() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowDevicePage(form));
        ClickRow(form, 0);
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QAccessibleInterface *status = QAccessible::queryAccessibleInterface(form.StatusText);
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Ready to start programming..."));
        QCOMPARE(status->text(QAccessible::Description), QStringLiteral("Status"));
        form.ProgramBtnClick();
        // No set fits the devices here: the run ends in failure, and that is what is read.
        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        QCOMPARE(status->text(QAccessible::Name), QStringLiteral("Failure!"));
    }

    // The run table and the line under it are named and described; each row reads as its
    // device, serial, firmware, remark and state, up to the verdict each row reads at the end,
    // and the line's name is what it says (the AT-SPI test hears each change of either).
    void runTableReadsEachDeviceAndItsSteps() {
        TThreeDevicesWindow window; // Leaf qcanl 3, Mini qcany 5, Pro qcanyr 7
        FitThreeDevices(window.Fakes, "tamoflash.ini", "orbelflash.ini", "orbelflash.ini");
        TTestForm &form = window.Form;
        form.NewVersion = [](QTreeWidgetItem *row, uint32_t, uint32_t) {
            return row->text(0) == QLatin1String("Mini") ? QString() : QStringLiteral("9.8.7");
        };
        QVERIFY(ShowDevicePage(form));
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));

        TRunTable *table = form.UpdateSheet->RunTable;
        QLabel *line = form.UpdateSheet->RunProgressText;
        QAccessibleInterface *tableNode = QAccessible::queryAccessibleInterface(table);
        QCOMPARE(tableNode->role(), QAccessible::Table);
        QCOMPARE(tableNode->text(QAccessible::Name), QStringLiteral("Devices of the run"));
        QVERIFY(!tableNode->text(QAccessible::Description).isEmpty());
        QAccessibleInterface *lineNode = QAccessible::queryAccessibleInterface(line);
        QCOMPARE(lineNode->text(QAccessible::Name), QStringLiteral("3 devices"));
        QCOMPARE(lineNode->text(QAccessible::Description), QStringLiteral("Progress of the run"));
        QCOMPARE(table->rowCount(), 3);
        const QString leafFirmware = form.RowFirmwareVersion(0);
        QCOMPARE(RunCell(table, 0)->text(QAccessible::Name),
                 QStringLiteral("Leaf, serial 11234, firmware %1 \u2192 9.8.7, waiting")
                     .arg(leafFirmware));
        QCOMPARE(RunCell(table, 1)->text(QAccessible::Name),
                 QStringLiteral("Mini, serial -20, firmware %1 \u2192 none (no firmware "
                                "listed), waiting")
                     .arg(form.RowFirmwareVersion(1)));

        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.ProgramBtn);
        Key(Qt::Key_Space);
        QVERIFY(!form.Programming());
        const TRunRecord &record = form.RunReport().LastRun();
        QCOMPARE(int(record.Devices.size()), 3);
        for (int row = 0; row < 3; ++row) {
            const QString verdict = ResultWords(record.Devices.at(size_t(row)));
            QCOMPARE(table->StateText(row), verdict);
            QAccessibleInterface *cell = RunCell(table, row);
            QVERIFY(cell != nullptr && cell->isValid());
            QVERIFY2(cell->text(QAccessible::Name).endsWith(QStringLiteral(", ") + verdict),
                     qPrintable(cell->text(QAccessible::Name)));
        }
        QCOMPARE(lineNode->text(QAccessible::Name), line->text());
    }

    // Space checks and unchecks the current row wherever in the row the current cell is, and
    // leaves the selection as it is; the arrows still select and check as they always did.
    void spaceTogglesTheCurrentRow() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        Key(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.ListView);
        Key(Qt::Key_Down);
        const int current = form.ListView->indexOfTopLevelItem(form.ListView->currentItem());
        QVERIFY(form.RowChecked(current) && form.RowSelected(current));
        Key(Qt::Key_Space);
        QVERIFY(!form.RowChecked(current));
        QVERIFY(form.RowSelected(current));
        QVERIFY(!form.NextBtn->isEnabled());
        Key(Qt::Key_Space);
        QVERIFY(form.RowChecked(current) && form.RowSelected(current));
        QVERIFY(form.NextBtn->isEnabled());

        // The current cell in another column (the serial, clicked), on a row Ctrl+Down reached
        // without selecting it.
        ClickRow(form, 0);
        form.ListView->setCurrentIndex(
            form.ListView->model()->index(0, 2)); // the serial cell, selection as it is
        Key(Qt::Key_Down, Qt::ControlModifier);
        const int reached = form.ListView->indexOfTopLevelItem(form.ListView->currentItem());
        QCOMPARE(reached, 1);
        const bool checkedBefore = form.RowChecked(reached);
        const bool selectedBefore = form.RowSelected(reached);
        Key(Qt::Key_Space);
        QCOMPARE(form.RowChecked(reached), !checkedBefore);
        QCOMPARE(form.RowSelected(reached), selectedBefore);
    }

    // Every command from the keyboard: the row menu (Shift+F10, as the Menu key) and its items, the
    // list's buttons by their mnemonics and shortcuts, Start by Alt+S, and the log's menu.
    void everyCommandFromTheKeyboard() {
        TThreeDevicesWindow window;
        TMainForm &form = window.Form;
        QVERIFY(ShowWindow(form));
        Key(Qt::Key_Return);
        Key(Qt::Key_Down);
        Key(Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(form.PopupMenu1->isVisible());
        // Down to "Flash LEDs" (past the separator) and Enter: the checked row blinks.
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
        QCOMPARE(form.PopupMenu1->activeAction(), form.FlashLEDs1);
        window.Fakes.Can.Log.Clear();
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        QTRY_VERIFY(!form.PopupMenu1->isVisible());
        QVERIFY(CallsOf(window.Fakes.Can.Log)
                    .join(QLatin1Char(' '))
                    .contains(QStringLiteral("zqFlashLeds")));

        // The headless platform gives the window back no activation after a popup.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(QApplication::focusWidget(), form.ListView);
        // Tab to the list's buttons, Space on Select None.
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.RefreshBtn);
        Key(Qt::Key_Tab);
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.SelectNoneBtn);
        QCOMPARE(form.SelectNoneBtn->shortcut(), QKeySequence(Qt::ALT | Qt::Key_O));
        Key(Qt::Key_Space);
        for (int row = 0; row < 3; ++row)
            QVERIFY(!form.RowChecked(row));
        Key(Qt::Key_A, Qt::ControlModifier); // Select &All
        QVERIFY(AllCheckedAndSelected(form));
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.NextBtn);
        Key(Qt::Key_Space);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.ProgramBtn);
        Key(Qt::Key_Space);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!")); // no set fits here

        form.Memo1->setFocus(Qt::TabFocusReason);
        Key(Qt::Key_F10, Qt::ShiftModifier);
        QMenu *menu = nullptr;
        QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) != nullptr);
        QVERIFY(menu->actions().contains(form.SaveLogAsAction));
        menu->close();
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TAccessibilityTest>(argc, argv);
}

#include "tst_accessibility.moc"
