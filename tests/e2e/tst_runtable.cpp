// The update page's run table on the demo package, over the real stand-in libraries (the flash
// libraries in their host), driven as a person drives the window: the plan before Start after
// Ctrl+A, a double click and F5, each row's state and bar while the stand-ins print their
// progress, and the verdicts after the run.
#include "TDemoRunFixture.h"

#include "TDesktopNotifier.h"
#include "TRunProgress.h"
#include "TRunTable.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>

#include <cmath>
#include <map>
#include <vector>

namespace {

using P = TProgressPhase;

struct TRowText {
    QString Device;
    QString Serial;
    QString Firmware;
    QString Remark;
    QString State;
};

TRowText RowText(const TRunTable &table, int row) {
    const auto text = [&](int column) {
        const QTableWidgetItem *item = table.item(row, column);
        return item != nullptr ? item->text() : QStringLiteral("<none>");
    };
    return {text(TRunTable::DeviceColumn), text(TRunTable::SerialColumn),
            text(TRunTable::FirmwareColumn), text(TRunTable::RemarkColumn),
            text(TRunTable::StateColumn)};
}

// What a person sees of one row at one moment: its state text and its bar (-1: busy).
struct TSeen {
    QString State;
    int Bar;
    bool Visible;
};

// What the desktop was told.
struct TRecordingNotifier : TDesktopNotifier {
    struct TNotice {
        QString Summary;
        QString Body;
        bool Failure;
    };
    std::vector<TNotice> Notices;
    void Notify(const QString &summary, const QString &body, bool failure) override {
        Notices.push_back({summary, body, failure});
    }
};

struct TRecordingTaskbar : TTaskbarProgress {
    std::vector<std::pair<bool, double>> Values;
    void SetProgress(bool visible, double progress) override {
        Values.emplace_back(visible, progress);
    }
};

} // namespace

class TRunTableTest : public QObject, TDemoRunFixture {
    Q_OBJECT

    static void DoubleClickRow(TMainForm &form, int row) {
        QWidget *viewport = form.ListView->viewport();
        const QPoint at = form.ListView->visualItemRect(form.Row(row)).center();
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase() { QVERIFY(Enter()); }
    void cleanupTestCase() { Leave(); }
    void init() { QVERIFY(Reset(60)); }

    // The plan follows the check marks, from the list alone: Ctrl+A, a double click, and F5
    // (which unchecks every row) each show it anew, and none of them calls a library for it.
    void planFollowsTheChecks() {
        // The first device runs a newer version than the package offers it, a Dune the one
        // offered (5.2.3A is 5.2.58).
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel USB HS"), QStringLiteral("firmware"),
                                   QStringLiteral("3.6.0")));
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Leaf Dune rev 2"), QStringLiteral("firmware"),
                                   QStringLiteral("5.2.58")));
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        const TRunTable &table = *form.UpdateSheet->RunTable;
        QCOMPARE(table.objectName(), QStringLiteral("RunTable"));
        QVERIFY(table.editTriggers() == QAbstractItemView::NoEditTriggers);

        ClickCheckBox(form, 1);
        Key(Qt::Key_Return);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QCOMPARE(table.rowCount(), 1);
        const TRowText pro = RowText(table, 0);
        QCOMPARE(pro.Device, QStringLiteral("Velmora Orbel Pro 2xHS"));
        QCOMPARE(pro.Serial, QStringLiteral("20417"));
        QCOMPARE(pro.Firmware, QStringLiteral("4.1.9 \u2192 4.2.1C (4.2.28)"));
        QCOMPARE(pro.Remark, QString());
        QCOMPARE(pro.State, QStringLiteral("waiting"));
        QVERIFY(!table.item(0, TRunTable::DeviceColumn)->icon().isNull());
        QCOMPARE(form.UpdateSheet->RunProgressText->text(), QStringLiteral("1 device"));

        // Ctrl+A on the update page: every device, with the remarks where an update is none.
        Demo.ClearTrace();
        Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(table.rowCount(), int(std::size(DemoDevices)));
        std::map<QString, QString> remarks;
        for (int row = 0; row < table.rowCount(); ++row) {
            const TRowText text = RowText(table, row);
            QCOMPARE(text.Device, QString::fromLatin1(DemoDevices[row].Name));
            QCOMPARE(text.Serial, QString::number(DemoDevices[row].Serial));
            remarks[text.Device] = text.Remark;
        }
        QCOMPARE(RowText(table, 0).Firmware, QStringLiteral("3.6.0 \u2192 3.5.1F (3.5.31)"));
        QCOMPARE(remarks["Velmora Orbel USB HS"], QStringLiteral("downgrade"));
        QCOMPARE(remarks["Velmora Leaf Dune 2xHS"], QStringLiteral("same version"));
        QCOMPARE(remarks["Velmora Orbel Pro Logger"], QString());
        QCOMPARE(remarks["Velmora Leaf SemiPro HS"], QStringLiteral("no firmware listed"));
        // The list offers it nothing, but the run looks in the pcie set for it.
        QCOMPARE(remarks["Velmora Orbel Mini PCIe HS"],
                 QStringLiteral("may be programmed from the pcie set"));
        QCOMPARE(remarks["Velmora Leaf Dune 2xHS v2"], QString());
        QCOMPARE(form.UpdateSheet->RunProgressText->text(),
                 QStringLiteral("%1 devices").arg(std::size(DemoDevices)));
        QVERIFY2(Demo.TraceLines().isEmpty(), qPrintable(Demo.TraceLines().join('\n')));

        // Back, and a double click on one row: the plan is that row alone.
        QTest::mouseClick(form.BackBtn, Qt::LeftButton);
        QCOMPARE(form.PageIndex(), int(TMainForm::SelectDevicesPage));
        DoubleClickRow(form, 5);
        QCOMPARE(form.PageIndex(), int(TMainForm::UpdatePage));
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(RowText(table, 0).Device, QStringLiteral("Velmora Leaf Dune 2xHS"));
        QCOMPARE(RowText(table, 0).Firmware, QStringLiteral("5.2.58 \u2192 5.2.3A (5.2.58)"));

        // F5 reads the list again, with no row checked: an empty plan says so, as the status.
        Key(Qt::Key_F5);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(form.StatusText->text(), QStringLiteral("No devices are selected."));
        QCOMPARE(form.UpdateSheet->RunProgressText->text(),
                 QStringLiteral("No devices are selected."));
    }

    // During a run each row counts up without going back, the row being written is in view,
    // and after it each row holds its verdict, whose tooltip is the summary line.
    void runShowsEachDeviceThenItsVerdict() {
        QVERIFY(Demo.Write(400));
        // The first device prints its writing as counted blocks over one line.
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel USB HS"),
                                   QStringLiteral("progress_updates"), QStringLiteral("12")));
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        // The devices the package has firmware for, more than the table shows at once.
        const std::vector<int> rows = {0, 1, 2, 5, 6};
        for (const int row : rows)
            ClickCheckBox(form, row);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        const TRunTable &table = *form.UpdateSheet->RunTable;
        QCOMPARE(table.rowCount(), int(rows.size()));
        for (int row = 0; row < table.rowCount(); ++row)
            QCOMPARE(table.BarValue(row), std::optional<int>(0));

        std::map<int, std::vector<TSeen>> seen;
        QStringList lines;
        const auto look = [&] {
            for (int row = 0; row < table.rowCount(); ++row) {
                const QRect shown = table.visualItemRect(table.item(row, 0));
                const TSeen now{table.StateText(row), table.BarValue(row).value_or(-2),
                                table.viewport()->rect().contains(shown)};
                std::vector<TSeen> &was = seen[row];
                if (was.empty() || was.back().State != now.State || was.back().Bar != now.Bar)
                    was.push_back(now);
            }
            const QString line = form.UpdateSheet->RunProgressText->text();
            if (lines.isEmpty() || lines.back() != line)
                lines.append(line);
        };
        QTimer looking;
        connect(&looking, &QTimer::timeout, this, look);
        look();
        looking.start(2);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        looking.stop();
        look();
        QCOMPARE(form.StatusText->text(), QStringLiteral("Success!"));

        const QRegularExpression percent(QStringLiteral("^(erasing|writing|verifying) (\\d+) %$"));
        for (int row = 0; row < table.rowCount(); ++row) {
            const std::vector<TSeen> &states = seen[row];
            QStringList trail;
            for (const TSeen &s : states)
                trail.append(QStringLiteral("%1 [%2]").arg(s.State).arg(s.Bar));
            const QByteArray where = trail.join(QStringLiteral(", ")).toUtf8();
            QVERIFY2(states.size() > 4, where.constData());
            QCOMPARE(states.front().State, QStringLiteral("waiting"));
            // The bar never goes back; the state names the device's own percentage, which the
            // bar shows within the phase's share.
            int last = 0;
            int counted = 0;
            for (const TSeen &s : states) {
                if (s.Bar >= 0) {
                    QVERIFY2(s.Bar >= last, where.constData());
                    last = s.Bar;
                }
                const QRegularExpressionMatch match = percent.match(s.State);
                if (match.hasMatch()) {
                    const TProgressPhase phase = match.captured(1) == u"erasing"   ? P::Erase
                                                 : match.captured(1) == u"writing" ? P::Write
                                                                                   : P::Verify;
                    const double shown =
                        TProgressParser::PhaseStart(phase) +
                        TProgressParser::PhaseWeight(phase) * match.captured(2).toInt() / 100.0;
                    QVERIFY2(std::abs(shown - s.Bar) <= 1, where.constData());
                    ++counted;
                    // The row being written is in view.
                    QVERIFY2(s.Visible, where.constData());
                }
            }
            QVERIFY2(counted >= 3, where.constData());
            QCOMPARE(last, 100);
            QCOMPARE(states.back().State, QStringLiteral("updated"));
        }
        QVERIFY(lines.contains(QStringLiteral("Device 1 of 5, 0:00 elapsed")));
        QVERIFY2(lines.filter(QRegularExpression(QStringLiteral("^Device 4 of 5, "))).size() > 0,
                 qPrintable(lines.join('\n')));

        // The verdicts: words, icon, and the summary line as the tooltip.
        for (int row = 0; row < table.rowCount(); ++row) {
            const QTableWidgetItem *state = table.item(row, TRunTable::StateColumn);
            QCOMPARE(state->text(), QStringLiteral("updated"));
            QVERIFY(!state->icon().isNull());
            QVERIFY2(form.Memo1->Lines().contains(state->toolTip()), qPrintable(state->toolTip()));
        }
        QCOMPARE(
            table.item(0, TRunTable::DeviceColumn)->toolTip(),
            QStringLiteral("Velmora Orbel USB HS, serial 10231: 3.4.12 \u2192 3.5.31, updated"));
        // Each row shows the firmware read after the restart, not the plan's offer.
        QCOMPARE(RowText(table, 0).Firmware, QStringLiteral("3.4.12 \u2192 3.5.31"));
    }

    // While nobody looks at the window, its run ends in a desktop notification with the outcome
    // and the count of devices per verdict; the taskbar entry counts up during the run and is
    // taken away at its end. Looked at, the window says it itself.
    void desktopIsToldWhileTheWindowIsNotLookedAt() {
        for (const bool looked : {false, true}) {
            QVERIFY(Demo.Write(60));
            const QByteArray which = looked ? "looked at" : "not looked at";
            TRecordingNotifier notifier;
            TRecordingTaskbar taskbar;
            TMainFormServices services = Window.Services();
            services.Notifier = &notifier;
            services.Taskbar = &taskbar;
            TMainForm form(services);
            QVERIFY(Start(form));
            ClickCheckBox(form, 0);
            form.ListView->scrollToItem(form.Row(9));
            ClickCheckBox(form, 9); // keeps its firmware
            QTest::mouseClick(form.NextBtn, Qt::LeftButton);
            QWidget elsewhere;
            if (!looked) {
                elsewhere.show();
                QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            }
            QCOMPARE(form.isActiveWindow(), looked);
            QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
            QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));

            if (looked) {
                QVERIFY2(notifier.Notices.empty(), which.constData());
            } else {
                QCOMPARE(notifier.Notices.size(), size_t(1));
                QCOMPARE(notifier.Notices[0].Summary, QStringLiteral("Failure!"));
                QCOMPARE(notifier.Notices[0].Body, QStringLiteral("1 updated, 1 did not take"));
                QVERIFY(notifier.Notices[0].Failure);
            }
            QVERIFY2(taskbar.Values.size() > 3, which.constData());
            QCOMPARE(taskbar.Values.front(), std::make_pair(true, 0.0));
            QCOMPARE(taskbar.Values.back().first, false);
            double last = 0;
            for (size_t i = 0; i + 1 < taskbar.Values.size(); ++i) {
                QVERIFY(taskbar.Values[i].first);
                QVERIFY(taskbar.Values[i].second >= last);
                last = taskbar.Values[i].second;
            }
            QCOMPARE(last, 1.0);
        }
    }

    // The table reads the run and changes nothing of it: the stand-ins' trace and the log of a
    // demo run are the same with the table following the run as with the table cut off.
    void traceAndLogAreTheSameWithoutTheTable() {
        struct TRunSeen {
            QStringList Trace;
            QStringList Log;
        };
        const auto demoRun = [this](bool table) {
            TRunSeen seen;
            if (!Demo.Write(60))
                return seen;
            TMainForm form(Window.Services());
            if (!Start(form))
                return seen;
            if (!table) {
                TRunProgress &progress = form.UpdateSheet->RunProgress();
                progress.RunStarting = {};
                progress.DeviceChanged = {};
                progress.ListVerified = {};
                progress.OutcomeDecided = {};
            }
            for (const int row : {0, 2, 3, 5})
                ClickCheckBox(form, row);
            QTest::mouseClick(form.NextBtn, Qt::LeftButton);
            Demo.ClearTrace();
            QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
            seen.Trace = Demo.TraceLines();
            // The report's file names carry the time.
            for (const QString &line : form.Memo1->Lines())
                if (!line.startsWith(QStringLiteral("Run report saved: ")))
                    seen.Log.append(line);
            if (table && form.UpdateSheet->RunTable->StateText(0) != QStringLiteral("updated"))
                seen.Log.append(QStringLiteral("(the table did not follow the run)"));
            return seen;
        };
        const TRunSeen with = demoRun(true);
        const TRunSeen without = demoRun(false);
        QVERIFY(with.Trace.size() > 20);
        QVERIFY(with.Log.size() > 10);
        QCOMPARE(with.Trace, without.Trace);
        QCOMPARE(with.Log, without.Log);
    }

    // A device that does not take gets that verdict, and the run fails; its bar had gone to the
    // end all the same.
    void verdictOfADeviceThatDidNotTake() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        // Orbel USB HS rev B keeps its firmware; the list is scrolled to it first.
        form.ListView->scrollToItem(form.Row(9));
        ClickCheckBox(form, 9);
        Key(Qt::Key_Return);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        const TRunTable &table = *form.UpdateSheet->RunTable;
        QCOMPARE(table.rowCount(), 1);
        QVERIFY2(table.StateText(0).startsWith(QStringLiteral("did not take")),
                 qPrintable(table.StateText(0)));
        QCOMPARE(table.BarValue(0), std::optional<int>(100));
        QVERIFY(table.item(0, TRunTable::StateColumn)->toolTip().endsWith(table.StateText(0)));
        // The verdicts stay until the user changes the checks.
        QCOMPARE(form.UpdateSheet->RunProgressText->text().left(18),
                 QStringLiteral("Programmed 1 of 1,"));
    }

    // A run that stops at its second device of four says how far it got, not where its restart
    // pass ended.
    void runThatStopsSaysHowFarItGot() {
        QVERIFY(Demo.SetBenchValue(QStringLiteral("Orbel Pro 2xHS"),
                                   QStringLiteral("program_status"), QStringLiteral("-3")));
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        for (const int row : {0, 1, 2, 5})
            ClickCheckBox(form, row);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
        QCOMPARE(form.StatusText->text(), QStringLiteral("Failure!"));
        const QString line = form.UpdateSheet->RunProgressText->text();
        QVERIFY2(line.startsWith(QStringLiteral("Programmed 2 of 4, ")), qPrintable(line));
    }

    // At the window's size the table shows five rows whole; a verdict too long for its column
    // keeps its start and end, and its tooltip holds all of it.
    void tableUsesTheSpaceItHas() {
        TMainForm form(Window.Services());
        QVERIFY(Start(form));
        Key(Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        const TRunTable &table = *form.UpdateSheet->RunTable;
        QVERIFY(table.rowCount() >= 5);
        for (int row = 0; row < 5; ++row) {
            const QRect shown = table.visualItemRect(table.item(row, TRunTable::DeviceColumn));
            QVERIFY2(table.viewport()->rect().contains(shown),
                     qPrintable(QStringLiteral("row %1 at %2..%3 of %4")
                                    .arg(row)
                                    .arg(shown.top())
                                    .arg(shown.bottom())
                                    .arg(table.viewport()->height())));
        }
        QCOMPARE(table.textElideMode(), Qt::ElideMiddle);
        // The state column takes what the others leave: the table has no empty strip.
        int width = 0;
        for (int column = 0; column < table.columnCount(); ++column)
            width += table.columnWidth(column);
        QCOMPARE(width, table.viewport()->width());
        QVERIFY(table.columnWidth(TRunTable::StateColumn) >= 150);
        const QTableWidgetItem *remark = nullptr;
        for (int row = 0; row < table.rowCount(); ++row)
            if (RowText(table, row).Remark.size() > 20)
                remark = table.item(row, TRunTable::RemarkColumn);
        QVERIFY(remark != nullptr);
        QCOMPARE(remark->toolTip(), remark->text());
    }
};

QTEST_MAIN(TRunTableTest)
#include "tst_runtable.moc"
