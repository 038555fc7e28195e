// The window on a full disk: a run's report and "Save Log As..." say that nothing was saved, and
// why, and leave no empty file and no file they would have replaced changed. The disk is a small
// tmpfs in this process's own mount namespace.
#include "FullDisk.h"
#include "TDemoRunFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

QString Disk;
QString NoDiskReason;

} // namespace

class TFullDiskTest : public QObject, TDemoRunFixture {
    Q_OBJECT

    QString Runs;

    void ProgramFirstDevice(TMainForm &form) {
        QVERIFY(Start(form));
        ClickCheckBox(form, 0);
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        QTest::mouseClick(form.ProgramBtn, Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        if (Disk.isEmpty())
            QSKIP(qPrintable(NoDiskReason));
        QVERIFY(Enter(Disk + QStringLiteral("/state")));
        Runs = Disk + QStringLiteral("/state/velmora-firmware-update/runs");
        QVERIFY(QDir().mkpath(Runs));
    }
    void cleanupTestCase() { Leave(); }
    void init() { QVERIFY(Reset(60)); }
    void cleanup() { QFile::remove(Disk + QStringLiteral("/.filler")); }

    // The run itself succeeds; its log says the report was not saved and why, never that it was.
    void aRunReportThatDoesNotFitIsNotCalledSaved() {
        QVERIFY(FillDisk(Disk));
        TMainForm form(Window.Services());
        ProgramFirstDevice(form);

        QCOMPARE(form.StatusText->text(), QStringLiteral("Success!"));
        const QStringList log = form.Memo1->Lines();
        QVERIFY(!log.isEmpty());
        QVERIFY2(
            log.last().startsWith(QStringLiteral("The run report could not be saved: ") + Runs),
            qPrintable(log.last()));
        QVERIFY2(log.last().endsWith(QStringLiteral(": No space left on device")),
                 qPrintable(log.last()));
        for (const QString &line : log)
            QVERIFY2(!line.startsWith(QStringLiteral("Run report saved")), qPrintable(line));
        QCOMPARE(FilesIn(Runs), QStringList());
    }

    // An earlier file of the name keeps every byte; the message names it and the reason.
    void saveLogAsOnAFullDiskKeepsTheFileItWouldReplace() {
        TMainForm form(Window.Services());
        ProgramFirstDevice(form);
        const QString saved = Disk + QStringLiteral("/saved-log.txt");
        const QByteArray earlier(13893, 'e');
        {
            QFile file(saved);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(earlier), earlier.size());
        }
        QVERIFY(FillDisk(Disk));

        // The dialog opens in the home folder, which is on the full disk here.
        QVERIFY(SaveLogAs(form, QStringLiteral("saved-log.txt")));
        QTRY_COMPARE(Window.Messages.Errors.size(), 1);
        QCOMPARE(
            Window.Messages.Errors.first(),
            QStringLiteral("The log could not be saved: %1: No space left on device").arg(saved));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
        QCOMPARE(FilesIn(Disk), QStringList{QStringLiteral("saved-log.txt")});
    }
};

int main(int argc, char **argv) {
    // Before the application starts a thread: the namespace is the whole process's only then.
    Disk = MountFullDisk(512 * 1024, NoDiskReason);
    // "Save Log As..." starts in the home folder: the full disk.
    if (!Disk.isEmpty())
        qputenv("HOME", Disk.toLocal8Bit());
    QApplication application(argc, argv);
    TFullDiskTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulldisk.moc"
