// The walkthrough run as scripts/demo runs it without a display: a process of its own in the
// demo package, on a copy of the demo bench (with short programming times here).
#include "DemoBench.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the walkthrough program as its own process, without a display, on a copy of the demo bench,
// then judges it from outside by its exit code, its standard output and error, the pictures it
// saves and the bench file it leaves. RunWalkthrough sets up and waits for each process, and
// IsWindowPicture checks each saved image. Each slot first writes a bench into one temporary
// directory shared by the whole test class, then reads what the run printed and wrote.
const QStringList ExpectedPictures = {
    QStringLiteral("1-instructions.png"), QStringLiteral("2-failure.png"),
    QStringLiteral("3-devices.png"),      QStringLiteral("4-plan.png"),
    QStringLiteral("5-programming.png"),  QStringLiteral("6-success.png")};

// The defaults describe a process that never ran. Finished is set only when the process ended
// within the wait and was not a crash, so callers check it before trusting ExitCode.
struct TResult {
    int ExitCode = -1;
    bool Finished = false;
    QString Out;
    QString Err;
};

TResult RunWalkthrough(const QString &directory, const QString &bench, const QStringList &arguments,
                       const QString &language = QStringLiteral("en")) {
    QProcess process;
    // The child gets no display variables and the offscreen platform, so it runs the same on a
    // headless machine. VELMORA_BENCH points it at this test's bench copy, VELMORA_TRACE is
    // dropped, and LANGUAGE picks the window's language.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("VELMORA_BENCH"), bench);
    environment.remove(QStringLiteral("VELMORA_TRACE"));
    environment.insert(QStringLiteral("LANGUAGE"), language);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory);
    process.start(QStringLiteral(VELMORA_WALKTHROUGH), arguments);
    TResult result;
    // Waits at most 60 s; a crash fails the normal-exit check and also counts as unfinished.
    result.Finished =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    // A process still running after the wait is killed so it does not outlive the test.
    if (!result.Finished)
        process.kill();
    result.ExitCode = process.exitCode();
    // Both streams are read whole only after the process has stopped.
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// A picture of the window: at least its size, and more than a blank area.
bool IsWindowPicture(const QString &path) {
    const QImage image(path);
    // The 800 by 433 minimum rejects anything smaller than the window.
    if (image.isNull() || image.width() < 800 || image.height() < 433)
        return false;
    // Samples every seventh pixel in both directions. For an 800 by 433 image that is 115 columns
    // by 62 rows, 7130 samples, and more than 8 distinct colours rules out a blank or nearly flat
    // image.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    return colours.size() > 8;
}

} // namespace

class TWalkthroughTest : public QObject {
    Q_OBJECT

    QTemporaryDir Work;

private slots:
    // Work lives for the whole class, so each slot uses its own file names inside it.
    void initTestCase() { QVERIFY(Work.isValid()); }

    // Through the pages to a successful run: the log is printed as it fills, the pictures are
    // saved and named at the end, and the bench it was given holds the new firmware.
    void walksThroughToASuccessfulRun() {
        const QString bench = Work.filePath(QStringLiteral("bench.ini"));
        const QString pictures = Work.filePath(QStringLiteral("pictures"));
        QVERIFY(WriteDemoBench(bench, 60));

        // The single argument is the directory the pictures are saved to.
        const TResult result = RunWalkthrough(VELMORA_DEMO_PACKAGE, bench, {pictures});
        QVERIFY2(result.Finished && result.ExitCode == 0, qPrintable(result.Out + result.Err));

        // The walk reaches a failed status before the successful one, as the 2-failure picture
        // shows.
        QVERIFY2(result.Out.contains(QStringLiteral("Status: Failure!")), qPrintable(result.Out));
        QVERIFY(result.Out.contains(QStringLiteral("Status: Success!")));
        QVERIFY(result.Out.contains(QStringLiteral("    | Writing 10% 20% 30% 40% 50% 60% 70% 80% "
                                                   "90% 100%\n    | Verifying... ok\n")));
        QVERIFY(result.Out.contains(QStringLiteral("    | Card 6 now runs firmware 6.0.44\n")));
        QVERIFY(result.Out.contains(QStringLiteral("A message box: \"When updating PCIe")));
        for (const QString &name : ExpectedPictures) {
            const QString path = QDir(pictures).absoluteFilePath(name);
            // Each picture's absolute path must be printed on its own indented line.
            QVERIFY2(result.Out.contains(QStringLiteral("  ") + path + QLatin1Char('\n')),
                     qPrintable(path));
            QVERIFY2(IsWindowPicture(path), qPrintable(path));
        }

        // The bench copy shows what the run changed: the updated device now holds 3.5.31, and the
        // SemiPro, which the package has no firmware for, keeps 1.9.3.
        const QString text = ReadText(bench);
        QVERIFY(text.contains(QStringLiteral("firmware=3.5.31")));
        QVERIFY(text.contains(QStringLiteral("firmware=1.9.3"))); // the SemiPro: no firmware
    }

    // The same walk in German: the German window's pictures, its statuses in German.
    void walksThroughInGerman() {
        const QString bench = Work.filePath(QStringLiteral("bench-de.ini"));
        const QString pictures = Work.filePath(QStringLiteral("pictures-de"));
        QVERIFY(WriteDemoBench(bench, 60));
        const TResult result =
            RunWalkthrough(VELMORA_DEMO_PACKAGE, bench, {pictures}, QStringLiteral("de"));
        QVERIFY2(result.Finished && result.ExitCode == 0, qPrintable(result.Out + result.Err));
        QVERIFY2(result.Out.contains(QStringLiteral("Status: Fehlgeschlagen!")),
                 qPrintable(result.Out));
        QVERIFY(result.Out.contains(QStringLiteral("Status: Erfolgreich!")));
        QVERIFY(result.Out.contains(QStringLiteral("A message box: \"Nach dem Aktualisieren")));
        // The run table, as the pictures of the update page show it: its plan and verdicts.
        QVERIFY2(result.Out.contains(QStringLiteral(" | wartet")) &&
                     result.Out.contains(QStringLiteral(" | aktualisiert")) &&
                     !result.Out.contains(QStringLiteral(" | waiting")),
                 qPrintable(result.Out));
        for (const QString &name : ExpectedPictures)
            QVERIFY2(IsWindowPicture(QDir(pictures).absoluteFilePath(name)), qPrintable(name));
    }

    // Whatever keeps the walk from going as it should ends it with a message and a failure.
    void failsWithAClearMessage_data() {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<int>("programMs");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString pictures = Work.filePath(QStringLiteral("failed"));
        // A package directory with no readme.txt, an empty bench with no devices, and a
        // programming time far past a three-second timeout, which must end with exit code 3.
        QTest::newRow("outside the package")
            << Work.path() << 60 << QStringList{pictures} << 1
            << QStringLiteral("There is no readme.txt in ") + Work.path();
        QTest::newRow("no devices")
            << QStringLiteral(VELMORA_DEMO_PACKAGE) << -1 << QStringList{pictures} << 1
            << QStringLiteral("No device is listed");
        QTest::newRow("a run that does not end")
            << QStringLiteral(VELMORA_DEMO_PACKAGE) << 600000
            << QStringList{QStringLiteral("--timeout"), QStringLiteral("3"), pictures} << 3
            << QStringLiteral("no end after 3 s");
    }
    void failsWithAClearMessage() {
        QFETCH(QString, directory);
        QFETCH(int, programMs);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString bench = Work.filePath(QStringLiteral("failing-bench.ini"));
        // The same bench file name serves every data row, so whatever an earlier row left is
        // removed first.
        QFile::remove(bench);
        if (programMs >= 0)
            QVERIFY(WriteDemoBench(bench, programMs));
        else
            QVERIFY(QFile(bench).open(QIODevice::WriteOnly)); // no device attached

        const TResult result = RunWalkthrough(directory, bench, arguments);
        // Even a failing walk must end by itself within the wait, with its own exit code.
        QVERIFY2(result.Finished, qPrintable(result.Out + result.Err));
        QCOMPARE(result.ExitCode, exitCode);
        QVERIFY2(result.Err.contains(QStringLiteral("Walkthrough failed: ") + message),
                 qPrintable(result.Err));
        // A failed walk must never go on to report that it is done.
        QVERIFY(!result.Out.contains(QStringLiteral("The walkthrough is done")));
    }
};

QTEST_GUILESS_MAIN(TWalkthroughTest)
#include "tst_walkthrough.moc"
