// The log box of the update page: lines kept whole and shown as a terminal shows them, drawn at
// most once a frame, without an undo history, and editable by the user as the joining rules say.
#include "GuardedTestMain.h"
#include "TTestServices.h"
#include "TThreadCpuTimer.h"
#include "WindowGestures.h"

#include "LineJoining.h"
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TMainForm.h"
#include "TProgressLogBox.h"
#include "TTamoThread.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include <memory>
#include <stdexcept>

namespace {

// The box's text, line by line, as it shows it.
QStringList ShownBlocks(const TProgressLogBox &box) {
    QStringList blocks;
    for (QTextBlock block = box.document()->firstBlock(); block.isValid(); block = block.next())
        blocks.append(block.text());
    if (box.document()->isEmpty())
        blocks.clear();
    return blocks;
}

// What a box shows for the lines it holds: each line as a terminal shows it.
QStringList Shown(const QStringList &lines) {
    QStringList shown;
    for (const QString &line : lines)
        shown.append(ShownLine(line).toString());
    if (shown.size() == 1 && shown.front().isEmpty())
        shown.clear(); // one empty line looks like no line
    return shown;
}

// The peak of the process's resident memory, in KiB.
long PeakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

struct TShownBox {
    TProgressLogBox Box;
    bool LineOpen = false;

    TShownBox() {
        Box.resize(400, 200);
        Box.show();
    }
    void Join(const QString &piece) { JoinPieceIntoLog(Box, piece, LineOpen); }
    // The box active with the focus in it, where a person's keys go; false when it never gets
    // active.
    bool Focus() {
        Box.activateWindow();
        if (!QTest::qWaitForWindowActive(&Box))
            return false;
        Box.setFocus();
        return true;
    }
};

// The window shown on its update page, where a run's output goes.
bool ShowUpdatePage(TTestForm &form) {
    if (!ShowWindow(form))
        return false;
    form.ShowPage(TMainForm::UpdatePage);
    form.PageControlChange();
    return true;
}

} // namespace

class TProgressLogTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QApplication::activeModalWidget() == nullptr); }

    void shownAsATerminal_data() {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("carriage-return progress")
            << QStringList{"Erasing... done\n",
                           "\rWriting block 1/3",
                           "\rWriting block 2/3",
                           "\rWriting block 3/3",
                           "\r\n",
                           "Verifying... ok\n"}
            << QStringList{"Erasing... done",
                           "\rWriting block 1/3\rWriting block 2/3\rWriting block 3/3\r",
                           "Verifying... ok"}
            << QStringList{"Erasing... done", "Writing block 3/3", "Verifying... ok"};
        QTest::newRow("CR LF endings show nothing extra")
            << QStringList{"one\r\n", "two\r\r\n"} << QStringList{"one\r", "two\r\r"}
            << QStringList{"one", "two"};
        QTest::newRow("the text after the last CR")
            << QStringList{"abcdef\rXY\n"} << QStringList{"abcdef\rXY"} << QStringList{"XY"};
        QTest::newRow("a CR at the end waits for what follows")
            << QStringList{"1%\r", "2%\r"} << QStringList{"1%\r2%\r"} << QStringList{"2%"};
        QTest::newRow("only CRs") << QStringList{"\r\r\n", "x\n"} << QStringList{"\r\r", "x"}
                                  << QStringList{"", "x"};
        QTest::newRow("a bidirectional control shows as its escape")
            << QStringList{QStringLiteral("gnp.\u202Eexe\n")}
            << QStringList{QStringLiteral("gnp.\u202Eexe")}
            << QStringList{QStringLiteral("gnp.\\u202Eexe")};
        QTest::newRow("a paragraph separator stays inside its line")
            << QStringList{QStringLiteral("a\u2029b\n"), "c"}
            << QStringList{QStringLiteral("a\u2029b"), "c"}
            << QStringList{QStringLiteral("a\uFFFDb"), "c"};
    }
    void shownAsATerminal() {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, shown);
        TShownBox log;
        for (const QString &piece : pieces)
            log.Join(piece);
        log.Box.Flush();
        QCOMPARE(log.Box.Lines(), lines);
        QCOMPARE(ShownBlocks(log.Box), shown);
        QCOMPARE(log.Box.Text(), lines.join(QLatin1Char('\n')));
    }

    // Pieces joined in frame batches give the box the same lines and the same text as pieces
    // shown one by one, over random pieces with line feeds, carriage returns and empty pieces.
    void frameBatchesGiveTheSameTextAsPieceByPiece_data() {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("pieces");
        for (quint32 seed : {1u, 2u, 3u, 17u, 4242u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << 300;
        QTest::newRow("one piece") << 7u << 1;
    }
    void frameBatchesGiveTheSameTextAsPieceByPiece() {
        QFETCH(quint32, seed);
        QFETCH(int, pieces);
        QRandomGenerator random(seed);
        TShownBox byPiece, inBatches;
        static const QChar alphabet[] = {u'a', u'b', u'\n', u'\r', u' '};
        for (int i = 0; i < pieces; ++i) {
            QString piece;
            for (int length = int(random.bounded(5)); length > 0; --length)
                piece += alphabet[random.bounded(int(std::size(alphabet)))];
            byPiece.Join(piece);
            byPiece.Box.Flush();
            inBatches.Join(piece);
            if (random.bounded(8) == 0)
                inBatches.Box.Flush(); // a frame's end
            else if (random.bounded(40) == 0)
                QTest::qWait(20); // the box's own frame
            QCOMPARE(byPiece.Box.Lines(), inBatches.Box.Lines());
        }
        inBatches.Box.Flush();
        QCOMPARE(inBatches.Box.toPlainText(), byPiece.Box.toPlainText());
        QCOMPARE(ShownBlocks(inBatches.Box), Shown(inBatches.Box.Lines()));
        QCOMPARE(inBatches.LineOpen, byPiece.LineOpen);
    }

    // While output streams in, the box takes the changes at most once a frame; between frames
    // it keeps showing what it showed, never a blank box.
    void drawnAtMostOnceAFrame() {
        TShownBox log;
        log.Join(QStringLiteral("Programming card 3\n"));
        log.Box.Flush();
        QSignalSpy changes(log.Box.document(), &QTextDocument::contentsChange);
        for (int i = 0; i < 500; ++i)
            log.Join(QStringLiteral("\rWriting block %1/500").arg(i + 1));
        QCOMPARE(changes.count(), 0);
        QVERIFY(log.Box.FlushPending());
        QCOMPARE(log.Box.toPlainText(), QStringLiteral("Programming card 3"));
        QTRY_VERIFY_WITH_TIMEOUT(!log.Box.FlushPending(), 1000);
        QCOMPARE(log.Box.toPlainText(),
                 QStringLiteral("Programming card 3\nWriting block 500/500"));

        // Pieces for 200 ms, the events processed after each: about one change a frame.
        changes.clear();
        QElapsedTimer clock;
        clock.start();
        int pieces = 0;
        while (clock.elapsed() < 200) {
            log.Join(QStringLiteral("\rWriting block %1").arg(++pieces));
            QCoreApplication::processEvents();
        }
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(changes.count() <= elapsed / 16 + 2,
                 qPrintable(QStringLiteral("%1 changes in %2 ms for %3 pieces")
                                .arg(changes.count())
                                .arg(elapsed)
                                .arg(pieces)));
        QVERIFY(changes.count() >= 1);
    }

    // The user acts on what the box shows: waiting output is shown before a key takes effect,
    // and the log goes on from what the user left.
    void userTypesAndEmptiesTheBoxWhileOutputWaits() {
        TShownBox log;
        QVERIFY(log.Focus());
        log.Join(QStringLiteral("one\n\rtw"));
        QVERIFY(log.Box.FlushPending());
        Key(Qt::Key_End, Qt::ControlModifier);
        QVERIFY(!log.Box.FlushPending());
        Key(Qt::Key_X);
        QCOMPARE(log.Box.Lines(), (QStringList{"one", "twx"}));
        log.Join(QStringLiteral("o\n"));
        QCOMPARE(log.Box.Lines(), (QStringList{"one", "twxo"}));

        // Enter in the box starts a line of the user's; the next piece is a line of its own.
        Key(Qt::Key_Return);
        Key(Qt::Key_U);
        QCOMPARE(log.Box.Lines(), (QStringList{"one", "twxo", "u"}));
        log.Join(QStringLiteral("\rthree"));
        log.Box.Flush();
        QCOMPARE(log.Box.Lines(), (QStringList{"one", "twxo", "u", "\rthree"}));
        QCOMPARE(ShownBlocks(log.Box), (QStringList{"one", "twxo", "u", "three"}));

        // Emptied with the keyboard while the line is open: the next piece is the only line.
        log.Join(QStringLiteral(" and more"));
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Delete);
        QVERIFY(log.Box.IsEmpty());
        log.Join(QStringLiteral("\rfour"));
        QCOMPARE(log.Box.Lines(), QStringList{"\rfour"});
        log.Join(QStringLiteral("\n"));
        log.Box.Flush();
        QCOMPARE(log.Box.toPlainText(), QStringLiteral("four"));

        // A line the user edits in the middle of the log keeps the lines around it.
        log.Join(QStringLiteral("five\n"));
        log.Box.Flush();
        Key(Qt::Key_Home, Qt::ControlModifier);
        Key(Qt::Key_Delete);
        QCOMPARE(log.Box.Lines(), (QStringList{"our", "five"}));
    }

    void copyKeepsWhatTheLinesHold() {
        TShownBox log;
        QVERIFY(log.Focus());
        log.Join(QStringLiteral("\r10%\r20%\r\ndone\n"));
        log.Box.Flush();
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("\r10%\r20%\r\ndone"));
    }

    // A device printing 10,000 carriage-return updates of a 60-character line: the box shows one
    // short line, keeps no undo history, and the peak memory grows by far less than 10 MB.
    // One line of a megabyte, in pieces: the box shows its start and how much more it holds, and
    // is laid out and painted in good time; the log keeps the whole line, and the next line
    // stays a line of its own.
    void aLongLineIsShownBoundedAndKeptWhole() {
        TShownBox log;
        const qsizetype length = qsizetype(1) << 20;
        const QString piece(64 * 1024, QLatin1Char('x'));
        const TThreadCpuTimer took;
        for (qsizetype joined = 0; joined < length; joined += piece.size())
            log.Join(piece);
        log.Join(QStringLiteral("\nnext\n"));
        log.Box.Flush();
        log.Box.repaint();
        QCoreApplication::processEvents();
        QCOMPARE_LT(took.ElapsedMs(), 3000);
        QCOMPARE(log.Box.Lines(), (QStringList{QString(length, QLatin1Char('x')), "next"}));
        const qsizetype more = length - TProgressLogBox::ShownLineLimit;
        QCOMPARE(
            ShownBlocks(log.Box),
            (QStringList{QString(TProgressLogBox::ShownLineLimit, QLatin1Char('x')) +
                             QStringLiteral(" … %1 more characters").arg(QLocale().toString(more)),
                         "next"}));
    }

    void tenThousandUpdatesKeepMemoryBounded() {
        TShownBox log;
        log.Join(QStringLiteral("warm-up\n"));
        log.Box.Flush();
        QTest::qWait(20);
        const long before = PeakResidentKiB();
        if (before < 0)
            QSKIP("this system does not report the peak memory");
        const QString update =
            QStringLiteral("\rWriting block %1 of 10000, flash sector 0x%2 ....");
        QElapsedTimer frame;
        frame.start();
        for (int block = 1; block <= 10000; ++block) {
            log.Join(update.arg(block, 5).arg(block * 4096, 8, 16, QLatin1Char('0')));
            if (frame.elapsed() >= 16) {
                QCoreApplication::processEvents();
                frame.restart();
            }
        }
        log.Join(QStringLiteral("\r\n"));
        log.Box.Flush();
        QCOMPARE(log.Box.document()->blockCount(), 2);
        QCOMPARE(log.Box.document()->lastBlock().text(),
                 update.arg(10000, 5).arg(10000 * 4096, 8, 16, QLatin1Char('0')).mid(1));
        QCOMPARE(log.Box.document()->availableUndoSteps(), 0);
        QCOMPARE(log.Box.Lines().at(1).count(QLatin1Char('\r')), 10001);
        // Under AddressSanitizer freed memory is held in quarantine, so the peak says nothing
        // about the box; the ordinary build checks the bound.
#if !defined(__SANITIZE_ADDRESS__)
        const long grown = PeakResidentKiB() - before;
        QVERIFY2(grown < 10 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
#else
        Q_UNUSED(before);
#endif
    }

    // In the window, during a device's programming: Ctrl+Z in the log leaves the output alone,
    // and the box shows the device's whole output when it ends.
    void undoInTheWindowLeavesTheOutputAlone() {
        TTemporaryPackage package;
        TFakeServices fakes;
        TTestForm form(fakes.Services());
        QVERIFY(ShowUpdatePage(form));
        fakes.TamoFlash.register_printf_callback(PrintfCallback);
        fakes.TamoFlash.OnProgram = [&](int32_t) {
            fakes.TamoFlash.Print("Programming card 1\n");
            for (int block = 1; block <= 2000; ++block)
                fakes.TamoFlash.Print(
                    ("\rWriting block " + std::to_string(block) + "/2000").c_str());
            fakes.TamoFlash.Print("\r\n");
        };
        LineOpen = false;
        {
            const TCurrentProgressLogGuard runLog(*form.Memo1);
            TTamoThread thread(fakes.TamoFlash, 1);
            const TCurrentProgramThreadGuard current(thread);
            QCOMPARE(ProgramNonblocking(thread, *form.UpdateSheet), 0);
        }
        QVERIFY(!form.Memo1->FlushPending());
        QCOMPARE(form.Memo1->toPlainText(),
                 QStringLiteral("Programming card 1\nWriting block 2000/2000"));

        QTest::mouseClick(form.Memo1->viewport(), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.Memo1);
        Key(Qt::Key_Z, Qt::ControlModifier);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form.Memo1->toPlainText(),
                 QStringLiteral("Programming card 1\nWriting block 2000/2000"));
        QCOMPARE(form.Memo1->Lines().size(), 2);
        QVERIFY(form.Memo1->Lines().at(1).startsWith(QStringLiteral("\rWriting block 1/2000\r")));
        form.close();
    }
};

int main(int argc, char **argv) {
    return RunGuardedTest<TProgressLogTest>(argc, argv);
}

#include "tst_progresslog.moc"
