// The window over the demo bench: a device's past runs from "Past Runs..." in the row menu, over
// real reports of the window's own runs and a few broken files, and the box that tells what became
// of a PCIe card after the computer was shut down.
#include "CutOffJournal.h"
#include "TDemoRunFixture.h"
#include "TPastRunsDialog.h"
#include "TPlantedFifo.h"
#include "TProgramServices.h"

#include "RunJournal.h"
#include "RunReport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <optional>
#include <set>

namespace {

// The row of the device with that serial number; -1 when none.
int RowOf(const TMainForm &form, const QString &serial) {
    for (int row = 0; row < form.RowCount(); ++row)
        if (form.SelectDevicesSheet->RowSerialText(row) == serial)
            return row;
    return -1;
}

// The rows of the dialog, each as its columns joined by " | ".
QStringList Rows(const TPastRunsDialog &dialog) {
    QStringList rows;
    for (int index = 0; index < dialog.PastRunsList->topLevelItemCount(); ++index) {
        const QTreeWidgetItem *row = dialog.PastRunsList->topLevelItem(index);
        rows << QStringLiteral("%1 | %2 | %3").arg(row->text(1), row->text(2), row->text(3));
    }
    return rows;
}

} // namespace

class TPastRunsTest : public QObject, TDemoRunFixture {
    Q_OBJECT

    QString Runs() const { return StateHome + QStringLiteral("/velmora-firmware-update/runs"); }
    QString BootFile() const { return Demo.Work.filePath(QStringLiteral("boot_id")); }

    // Programs the devices of the serial numbers through the window, as a person does: their
    // check boxes, Next, Start, and Close at the end.
    bool Program(const QStringList &serials) {
        TMainForm form(Window.Services());
        if (!Start(form))
            return false;
        for (const QString &serial : serials) {
            const int row = RowOf(form, serial);
            if (row < 0)
                return false;
            ClickCheckBox(form, row);
        }
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        const bool success = form.StatusText->text() == QStringLiteral("Success!");
        QTest::mouseClick(form.CloseBtn, Qt::LeftButton);
        return success;
    }

    // The dialog "Past Runs..." opened over form; none when it did not come.
    static TPastRunsDialog *OpenedDialog() {
        TPastRunsDialog *dialog = nullptr;
        const bool opened = QTest::qWaitFor([&dialog] {
            dialog = qobject_cast<TPastRunsDialog *>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        });
        if (!opened)
            return nullptr;
        // The headless platform gives a window no activation after a popup.
        QApplication::setActiveWindow(dialog);
        return QTest::qWaitForWindowActive(dialog) && dialog->isActiveWindow() ? dialog : nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(Enter());
        Boot.emplace("VELMORA_BOOT_ID_FILE", BootFile().toLocal8Bit());
    }
    void cleanupTestCase() {
        Boot.reset();
        Leave();
    }
    void init() {
        QVERIFY(Reset(60));
        QVERIFY(QDir(StateHome).removeRecursively());
        QVERIFY(WriteText(BootFile(), "boot-1\n"));
    }

    // Two runs of the window on the demo bench, and beside their reports a file that is no JSON
    // and a FIFO: "Past Runs..." of the USB device, reached by the keyboard (Shift+F10, the arrow
    // keys, Enter), lists its two runs newest first and the two files that cannot be read, and
    // Escape closes it. A device of no run is said to be one.
    void pastRunsListsADevicesRunsNewestFirst() {
        QVERIFY(Program({QStringLiteral("10231"), QStringLiteral("30112")}));
        QVERIFY(Program({QStringLiteral("10231")}));
        QVERIFY(WriteText(Runs() + QStringLiteral("/2000-01-06_00-00-00.json"), "{\"broken"));
        const TPlantedFifo fifo(
            (Runs() + QStringLiteral("/2000-01-05_00-00-00.json")).toStdString(), false);

        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        const int usb = RowOf(form, QStringLiteral("10231"));
        QVERIFY(usb >= 0);
        ClickRow(form, usb);
        Key(Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(form.PopupMenu1->isVisible());
        for (int down = 0; down < 3; ++down)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
        QCOMPARE(form.PopupMenu1->activeAction(), form.PastRuns1);
        QCOMPARE(form.PastRuns1->text(), QStringLiteral("Past Runs..."));
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        TPastRunsDialog *dialog = OpenedDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->windowTitle(),
                 QStringLiteral("Past Runs of Velmora Orbel USB HS, serial 10231"));
        QCOMPARE(dialog->PastRunsText->text(),
                 QStringLiteral("The runs that took Velmora Orbel USB HS, serial 10231, newest "
                                "first, from %1:")
                     .arg(Runs()));
        QCOMPARE(Rows(*dialog),
                 (QStringList{
                     QStringLiteral("success | 3.5.31 → 3.5.31 | updated"),
                     QStringLiteral("success | 3.4.12 → 3.5.31 | updated"),
                     QStringLiteral("cannot be read |  | 2000-01-06_00-00-00.json: it is no JSON "
                                    "(unterminated string at byte 9)"),
                     QStringLiteral("cannot be read |  | 2000-01-05_00-00-00.json: it is not a "
                                    "regular file"),
                 }));
        // For a screen reader each run is one sentence, and the list has a name.
        QCOMPARE(dialog->PastRunsList->accessibleName(), QStringLiteral("Past runs"));
        QVERIFY(dialog->PastRunsList->topLevelItem(0)
                    ->data(0, Qt::AccessibleTextRole)
                    .toString()
                    .contains(QStringLiteral("success: firmware 3.5.31 → 3.5.31, updated")));
        QCOMPARE(QApplication::focusWidget(), dialog->PastRunsList);
        Key(Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);

        // The Leaf Light was in no run.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const int leaf = RowOf(form, QStringLiteral("41009"));
        QVERIFY(leaf >= 0);
        form.SelectDevicesSheet->SelectNoneBtnClick();
        form.Row(leaf)->setSelected(true);
        form.SelectDevicesSheet->PastRuns1Click();
        dialog = OpenedDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->PastRunsText->text(),
                 QStringLiteral("No saved run in %1 that can be read took Velmora Leaf Light HS, "
                                "serial 41009. The reports below cannot be read, and may hold it.")
                     .arg(Runs()));
        QCOMPARE(Rows(*dialog).size(), 2); // only the two files that cannot be read
        QVERIFY(Rows(*dialog)[0].startsWith(QStringLiteral("cannot be read")));
        dialog->PastRunsButtons->button(QDialogButtonBox::Close)->click();
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // A PCIe card programmed in the window: in the same boot the next start's box says once
    // that the shutdown is still needed; after a new boot the box names the card and its
    // verdict (updated; still at the old version; not attached), an information where it took,
    // an error otherwise, and its past runs show the verdict after the run's own result.
    void powerCycleBoxAfterANewBoot_data() {
        QTest::addColumn<int>("bench"); // 0: as programmed, 1: the old firmware, 2: unplugged
        QTest::addColumn<QString>("verdict");
        QTest::newRow("updated") << 0 << "updated after the power cycle";
        QTest::newRow("still old")
            << 1 << "still at 2.6.250 after the power cycle (2.7.10B offered)";
        QTest::newRow("not found") << 2 << "not found after the power cycle";
    }
    void powerCycleBoxAfterANewBoot() {
        QFETCH(int, bench);
        QFETCH(QString, verdict);
        QVERIFY(Program({QStringLiteral("30112")}));
        Window.Messages.Informations.clear();
        const QString state = QFileInfo(Runs()).path();
        const auto tell = [&] {
            TellOfPowerCycles(Window.Messages, Window.Can, state, Runs(), TSystemBootId());
        };
        tell();
        QCOMPARE(Window.Messages.Informations.size(), 1);
        QVERIFY(Window.Messages.Informations[0].startsWith(
            QStringLiteral("A complete shutdown of the computer is still needed")));
        QVERIFY(Window.Messages.Errors.isEmpty());
        tell();
        QCOMPARE(Window.Messages.Informations.size(), 1);

        if (bench > 0)
            QVERIFY(Demo.Write(60, bench == 2 ? std::set<int>{30112} : std::set<int>{}));
        QVERIFY(WriteText(BootFile(), "boot-2\n"));
        Window.Messages.Informations.clear();
        tell();
        const QStringList &box = bench == 0 ? Window.Messages.Informations : Window.Messages.Errors;
        QCOMPARE(Window.Messages.Informations.size() + Window.Messages.Errors.size(), 1);
        QCOMPARE(box.size(), 1);
        QVERIFY2(box[0].contains(
                     QStringLiteral("\nVelmora Orbel PCIe 4xHS, serial 30112: %1\n").arg(verdict)),
                 qPrintable(box[0]));
        QVERIFY(box[0].contains(QStringLiteral("Its report is completed: ")));
        tell();
        QCOMPARE(Window.Messages.Informations.size() + Window.Messages.Errors.size(), 1);

        if (bench == 2)
            QVERIFY(Demo.Write(60));
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        const int card = RowOf(form, QStringLiteral("30112"));
        QVERIFY(card >= 0);
        ClickRow(form, card);
        // Through the row menu, by right click and a click on its command.
        const QPoint onRow = form.ListView->visualItemRect(form.Row(card)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, onRow,
                                form.ListView->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(form.ListView->viewport(), &event);
        QTRY_VERIFY(form.PopupMenu1->isVisible());
        QCoreApplication::processEvents();
        QTest::mouseClick(form.PopupMenu1, Qt::LeftButton, {},
                          form.PopupMenu1->actionGeometry(form.PastRuns1).center());
        TPastRunsDialog *dialog = OpenedDialog();
        QVERIFY(dialog != nullptr);
        QCOMPARE(
            Rows(*dialog),
            QStringList{QStringLiteral("success | 2.6.250 → 2.7.267 | updated; %1").arg(verdict)});
        Key(Qt::Key_Escape);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // A run cut off while it wrote 20417, its offer declined at the next start ("Not Now"): the
    // past runs of a device it left undone offer to take it up, and Alt+U there checks exactly the
    // devices left undone; the run that follows names the run it resumes. Those of a device it
    // finished offer nothing, and once taken up no device's do.
    void pastRunsTakeUpARunCutOffEarlier() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        TRunRecord cut;
        cut.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5));
        cut.Package = QDir::currentPath();
        std::vector<TDeviceRecord> planned;
        for (const QString serial : {"10231", "20417", "30112"}) {
            const int row = RowOf(form, serial);
            QVERIFY(row >= 0);
            TDeviceRecord device;
            device.Row = row;
            device.Name = form.SelectDevicesSheet->RowCaption(row);
            device.Serial = serial;
            device.Card = form.RowCard(row);
            device.Driver = form.SelectDevicesSheet->RowDriver(row);
            device.Before = form.RowFirmwareVersion(row);
            (serial == QLatin1String("30112") ? planned : cut.Devices).push_back(device);
        }
        cut.Devices[0].Programmed = true;
        const QString state = QFileInfo(Runs()).path();
        QVERIFY(QDir().mkpath(state));
        QVERIFY(PlantCutOffJournal(state, cut, 1, planned));
        Window.Messages.Accepts = false;
        Window.Messages.Offers.clear();
        TellOfInterruptedRuns(form, state, Runs());
        QCOMPARE(Window.Messages.Offers.size(), 1);
        const QString cutReport = QDir(Runs()).entryList({QStringLiteral("*.json")}).value(0);
        QVERIFY(cutReport.startsWith(QStringLiteral("2026-12-15_10-30-05")));

        const auto pastRuns = [&form](const char *serial) -> TPastRunsDialog * {
            form.SelectDevicesSheet->SelectNoneBtnClick();
            ClickRow(form, RowOf(form, QString::fromLatin1(serial)));
            Key(Qt::Key_F10, Qt::ShiftModifier);
            if (!QTest::qWaitFor([&form] { return form.PopupMenu1->isVisible(); }))
                return nullptr;
            for (int down = 0; down < 3; ++down)
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            return OpenedDialog();
        };
        const auto close = [&form](TPastRunsDialog *dialog) {
            dialog->PastRunsButtons->button(QDialogButtonBox::Close)->click();
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
        };
        TPastRunsDialog *finished = pastRuns("10231");
        QVERIFY(finished != nullptr);
        QVERIFY(finished->ResumeBtn == nullptr);
        close(finished);

        TPastRunsDialog *undone = pastRuns("20417");
        QVERIFY(undone != nullptr);
        QVERIFY(undone->ResumeBtn != nullptr);
        QCOMPARE(undone->ResumeBtn->text(), QStringLiteral("&Update Them Again"));
        QVERIFY2(undone->PastRunsText->text().endsWith(
                     QStringLiteral("was cut off and left this device undone. Update Them Again "
                                    "checks the devices it left undone on the device page.")),
                 qPrintable(undone->PastRunsText->text()));
        QCOMPARE(Rows(*undone), QStringList{QStringLiteral(
                                    "interrupted | 4.1.9 → ? | interrupted while programming: "
                                    "may need programming again")});
        // Enter closes the dialog, as ever, and takes up nothing; Alt+U does.
        const auto checked = [&form] {
            QStringList serials;
            for (int row = 0; row < form.RowCount(); ++row)
                if (form.RowChecked(row))
                    serials << form.SelectDevicesSheet->RowSerialText(row);
            return serials;
        };
        const QStringList before = checked();
        Key(Qt::Key_Return);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(checked(), before);
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(pastRuns("20417") != nullptr);
        Key(Qt::Key_U, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(checked(), (QStringList{"20417", "30112"}));

        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Success!"));
        const TRunRecord &run = form.RunReport().LastRun();
        QVERIFY(run.Resumes.has_value());
        QCOMPARE(run.Resumes->File, cutReport);
        QStringList taken;
        for (const TDeviceRecord &device : run.Devices)
            taken << device.Serial;
        QCOMPARE(taken, (QStringList{"20417", "30112"}));
        QTest::mouseClick(form.CloseBtn, Qt::LeftButton);

        TMainForm later(Window.Services());
        QVERIFY(Start(later));
        for (const char *serial : {"20417", "30112"}) {
            later.SelectDevicesSheet->SelectNoneBtnClick();
            later.Row(RowOf(later, QString::fromLatin1(serial)))->setSelected(true);
            later.SelectDevicesSheet->PastRuns1Click();
            TPastRunsDialog *dialog = OpenedDialog();
            QVERIFY(dialog != nullptr);
            QVERIFY2(dialog->ResumeBtn == nullptr, serial);
            dialog->PastRunsButtons->button(QDialogButtonBox::Close)->click();
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        }
    }

private:
    std::optional<TEnvironmentGuard> Boot;
};

QTEST_MAIN(TPastRunsTest)
#include "tst_pastruns.moc"
