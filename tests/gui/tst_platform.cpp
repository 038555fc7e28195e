// The desktop platform pieces: the application's exception handler and device-change events.
#include "TTestServices.h"

#include "TApplication.h"

#include "TDeviceChangeMonitor.h"
#include "TDocumentOpener.h"
#include "TExceptionHandler.h"
#include "TPipeEvents.h"
#include "TProgramServices.h"

#include "HostedFlashLibraries.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

#include <sys/stat.h>

namespace {

// Throws from its event handler whatever the test asks for.
class TThrowingObject : public QObject {
public:
    std::function<void()> OnEvent;
    // Counts only User events and is raised before OnEvent runs, so an event whose handler throws
    // still counts; that is what lets the count reach 2 while both events throw.
    int Events = 0;
    bool event(QEvent *event) override {
        // Any other event type goes to QObject's own handling, so the object's ordinary Qt
        // machinery keeps working.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++Events;
        if (OnEvent)
            OnEvent();
        // A User event is always reported as handled, whether or not OnEvent is set.
        return true;
    }
};

// Stands in for the desktop's handler of file URLs.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Urls;
public slots:
    // Must be a slot: setUrlHandler reaches it by the name "Open", so it works only through
    // Q_OBJECT's meta-object.
    void Open(const QUrl &url) { Urls.append(url); }
};

} // namespace

class TPlatformTest : public QObject {
    Q_OBJECT
public:
    // Points at the box that main hands to the application's exception handler; main sets it
    // before qExec, and init dereferences it, so it must never be null while the tests run.
    TRecordingMessageBox *Messages = nullptr;

private slots:
    // The box is shared across every test and every data row, so it is emptied first; otherwise
    // the two-message comparison would see earlier rows' messages.
    void init() { Messages->Errors.clear(); }

    // Three kinds: a std::exception whose what() is shown as it is, a filesystem_error whose shown
    // text is its what() with operation, error and path, and a thrown int, which is no exception
    // class and gets the fixed "Unknown error.".
    void exceptionsFromEventHandlersAreShownAndTheProgramCarriesOn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("standard exception") << 0 << "The firmware image cannot be read.";
        QTest::newRow("filesystem error") << 1
                                          << "filesystem error: cannot set current path: "
                                             "No such file or directory [/nowhere]";
        QTest::newRow("anything else") << 2 << "Unknown error.";
    }
    void exceptionsFromEventHandlersAreShownAndTheProgramCarriesOn() {
        QFETCH(int, kind);
        QFETCH(QString, shown);
        TThrowingObject object;
        // kind is captured by value; the lambda runs later, from the event loop, not from this
        // function.
        object.OnEvent = [kind] {
            if (kind == 0)
                throw std::runtime_error("The firmware image cannot be read.");
            if (kind == 1)
                throw std::filesystem::filesystem_error(
                    "cannot set current path", std::filesystem::path("/nowhere"),
                    std::make_error_code(std::errc::no_such_file_or_directory));
            throw 42;
        };
        // Through the event loop, twice: the loop survives the first.
        QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
        // Both events are queued before either is delivered, so the second is handled only if the
        // loop survives the first throw.
        QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
        // QTRY_COMPARE keeps the event loop running until both have arrived or the wait times out.
        QTRY_COMPARE(object.Events, 2);
        QCOMPARE(Messages->Errors, (QStringList{shown, shown}));
    }

    // Run answers true when the callable returns and false when it throws, putting what() in the
    // box; a callable that does not throw leaves the box empty.
    void handlerRunReportsAndAnswers() {
        TRecordingMessageBox messages;
        TExceptionHandler handler(messages);
        QVERIFY(handler.Run([] {}));
        QVERIFY(!handler.Run([] { throw std::logic_error("broken"); }));
        QCOMPARE(messages.Errors, QStringList{"broken"});
    }

    // The document goes to the desktop as a file URL that names exactly the path, whatever
    // characters it holds; nothing is run on the way.
    void documentOpenerHandsTheDesktopAFileUrl_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("plain") << QByteArray("/pkg/dune/ReleaseNotes.txt");
        QTest::newRow("spaces and shell characters")
            << QByteArray("/my package/$(touch x); `id` & 'q'/ReleaseNotes.txt");
        QTest::newRow("URL characters") << QByteArray("/pkg #1/50%?a=b/ReleaseNotes.txt");
        QTest::newRow("non-ASCII")
            << QString::fromUtf8("/Paket für Geräte/ReleaseNotes.txt").toUtf8();
        // The row's bytes are not valid UTF-8, so the path cannot round-trip through QString.
        QTest::newRow("not UTF-8") << QByteArray("/Caf\xE9 Ger\xE4te/ReleaseNotes.txt");
    }
    void documentOpenerHandsTheDesktopAFileUrl() {
        QFETCH(QByteArray, name);
        QTemporaryDir root;
        // name begins with '/', so the path is the temporary root's bytes followed by the row's
        // folders and file.
        const QByteArray path = QFile::encodeName(root.path()) + name;
        const std::filesystem::path file(path.toStdString());
        std::filesystem::create_directories(file.parent_path());
        // An empty file is enough; only its path matters to the opener.
        QVERIFY(std::ofstream(file).good());
        TUrlRecorder desktop;
        TRecordingMessageBox messages;
        // File URLs go to the recorder instead of the real desktop until the handler is unset.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
        QVERIFY(TDesktopDocumentOpener(messages).Open(file));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QVERIFY(messages.Errors.isEmpty());
        QCOMPARE(desktop.Urls.size(), 1);
        QCOMPARE(desktop.Urls[0].scheme(), QStringLiteral("file"));
        // The URL keeps the path's bytes: percent-decoded, they are the path again.
        const QByteArray encoded = desktop.Urls[0].toEncoded();
        QCOMPARE(QByteArray::fromPercentEncoding(encoded.mid(int(sizeof "file://") - 1)), path);
        // Only when the bytes survive a UTF-8 round trip can toLocalFile give the same path; the
        // not-UTF-8 row is checked by bytes alone.
        if (QString::fromUtf8(path).toUtf8() == path)
            QCOMPARE(desktop.Urls[0].toLocalFile(), QString::fromUtf8(path));
    }

    // What is no plain file is not handed on, as the desktop's opener would tell only stderr;
    // a box names it. A link is followed.
    void documentOpenerSaysWhatIsNoFile_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("said");
        const QString missing = QStringLiteral("%1 cannot be found. Make sure that the file is "
                                               "there, then try again.");
        const QString notAFile = QStringLiteral("%1 cannot be opened: it is not a file.");
        QTest::newRow("nothing") << QString() << missing;
        QTest::newRow("folder missing") << QStringLiteral("no folder") << missing;
        QTest::newRow("link to nothing") << QStringLiteral("dangling link") << missing;
        QTest::newRow("folder") << QStringLiteral("folder") << notAFile;
        QTest::newRow("FIFO") << QStringLiteral("fifo") << notAFile;
        // An empty expected message means the file must reach the desktop and no box appears.
        QTest::newRow("link to a file") << QStringLiteral("link to a file") << QString();
    }
    void documentOpenerSaysWhatIsNoFile() {
        QFETCH(QString, planted);
        QFETCH(QString, said);
        QTemporaryDir root;
        const std::filesystem::path folder = QFile::encodeName(root.path()).toStdString();
        // By default the folder exists and the file does not; the "no folder" row points into a
        // folder that is never made.
        std::filesystem::path path = folder / "unknown" / "ReleaseNotes.txt";
        if (planted == QLatin1String("no folder"))
            path = folder / "nowhere" / "ReleaseNotes.txt";
        else
            std::filesystem::create_directory(path.parent_path());
        // The link's target gone.txt is never created, so the link resolves to nothing.
        if (planted == QLatin1String("dangling link"))
            std::filesystem::create_symlink(folder / "gone.txt", path);
        else if (planted == QLatin1String("folder"))
            std::filesystem::create_directory(path);
        else if (planted == QLatin1String("fifo"))
            QCOMPARE(mkfifo(path.c_str(), 0600), 0);
        else if (planted == QLatin1String("link to a file")) {
            // The target is made first, so the link resolves to a plain file and the opener
            // follows it.
            QVERIFY(std::ofstream(folder / "notes.txt").good());
            std::filesystem::create_symlink(folder / "notes.txt", path);
        }
        TUrlRecorder desktop;
        TRecordingMessageBox messages;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "Open");
        // Open answers true in every row, refusals included; a refusal shows only as the box and
        // no URL.
        QVERIFY(TDesktopDocumentOpener(messages).Open(path));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        if (said.isEmpty()) {
            QVERIFY(messages.Errors.isEmpty());
            QCOMPARE(desktop.Urls.size(), 1);
        } else {
            // The expected text is filled with the path as QFile decodes its native bytes, the
            // same form the opener's message must use.
            QCOMPARE(
                messages.Errors,
                QStringList{said.arg(QFile::decodeName(QByteArray::fromStdString(path.native())))});
            QVERIFY(desktop.Urls.isEmpty());
        }
    }

    void deviceChangeMonitorSignalsOnceABurst() {
        TDeviceChanges pipe;
        QSignalSpy changes(&pipe.Monitor, &TDeviceChangeMonitor::DeviceChanged);
        QElapsedTimer sinceLast;

        // Events 100 ms apart are one burst, told once it is over.
        for (const char *event : {"a", "b", "c"}) {
            QVERIFY(pipe.Send(event));
            sinceLast.start();
            QTest::qWait(100);
        }
        // No signal while events keep arriving 100 ms apart, nor in the first 100 ms after the
        // last one.
        QCOMPARE(changes.count(), 0);
        QTRY_COMPARE(changes.count(), 1);
        // The one signal comes at least 240 ms after the last event, so gaps of 100 ms never end a
        // burst.
        QVERIFY(sinceLast.elapsed() >= 240);
        // Waiting again proves the burst gave exactly one signal.
        QTest::qWait(300);
        QCOMPARE(changes.count(), 1);
        // A later event is a change of its own.
        QVERIFY(pipe.Send("de"));
        QTRY_COMPARE(changes.count(), 2);
        QTest::qWait(300);
        QCOMPARE(changes.count(), 2);
    }

    void deviceChangeMonitorTellsASteadyStream() {
        TDeviceChanges pipe;
        QSignalSpy changes(&pipe.Monitor, &TDeviceChangeMonitor::DeviceChanged);
        QElapsedTimer stream;
        stream.start();
        // Events every 50 ms never leave a quiet gap; the monitor must still signal before 1500
        // ms, so a steady stream cannot postpone it forever.
        while (stream.elapsed() < 1500 && changes.count() == 0) {
            QVERIFY(pipe.Send());
            QTest::qWait(50);
        }
        QCOMPARE(changes.count(), 1);
        QVERIFY(stream.elapsed() < 1500);
    }

    // What the flash-library host says by the way reaches the window, not only stderr: a device
    // timeout that is none, at start, and a host that ended between calls, said on the thread of
    // the call that found it.
    void theHostsNoticesAreShownInTheWindow() {
        // The value is no number; set before binding so the host sees it at start, and unset at
        // once so no later code inherits it.
        qputenv("VELMORA_DEVICE_TIMEOUT", "soon");
        TRecordingMessageBox messages;
        TFlashHost host;
        const bool bound = BindDeviceLibraries(messages, host);
        qunsetenv("VELMORA_DEVICE_TIMEOUT");
        QVERIFY(bound);
        // The notice arrives asynchronously, hence the polling compare.
        QTRY_COMPARE(messages.Errors.size(), 1);
        QVERIFY2(messages.Errors.front().startsWith(
                     QStringLiteral("VELMORA_DEVICE_TIMEOUT is no number of seconds from 1 to")),
                 qPrintable(messages.Errors.front()));

        const pid_t first = host.Pid();
        QVERIFY(first > 0);
        ::kill(first, SIGKILL);
        // Dead, every thread of it, and left for the host to reap.
        const auto dead = [first] {
            // WNOWAIT checks that the process has exited without reaping it, WNOHANG keeps the
            // check from blocking, and QTRY_VERIFY polls until it holds.
            siginfo_t info{};
            return ::waitid(P_PID, id_t(first), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   info.si_pid == first;
        };
        QTRY_VERIFY(dead());
        THostedTamoFlashLibrary tamo(host);
        uint32_t a = 0, b = 0, c = 0;
        std::string failed;
        // The call runs on another thread and is joined before checking, so the notice must come
        // from the thread that found the dead host; the call itself must not throw.
        std::thread([&] {
            try {
                tamo.GetEan(3, &a, &b, &c);
            } catch (const std::exception &error) {
                failed = error.what();
            }
        }).join();
        QVERIFY2(failed.empty(), failed.c_str());
        // The second message is the host's end, reported after the first notice.
        QTRY_COMPARE(messages.Errors.size(), 2);
        QVERIFY2(messages.Errors.back().startsWith(
                     QStringLiteral("The flash library host ended between calls (SIGKILL)")),
                 qPrintable(messages.Errors.back()));
    }

    void udevMonitorOpensOrSaysWhy() {
        // Either a working source or none; never a crash, and the program runs on without it.
        auto source = OpenUdevDeviceEvents();
        // A null source is allowed: the test then checks nothing, only that opening did not crash.
        if (source) {
            QVERIFY(source->Descriptor() >= 0);
            TDeviceChangeMonitor monitor(std::move(source));
            QSignalSpy changes(&monitor, &TDeviceChangeMonitor::DeviceChanged);
            // A short wait lets the monitor run inside the event loop before the spy is checked.
            QTest::qWait(10);
            QVERIFY(changes.isValid());
        }
    }
};

int main(int argc, char **argv) {
    TApplication application(argc, argv);
    TRecordingMessageBox messages;
    TExceptionHandler handler(messages);
    // Installed before any test runs, so exceptions escaping event handlers go to the handler and
    // land in the same box the tests read through Messages.
    application.SetExceptionHandler(&handler);
    TPlatformTest test;
    test.Messages = &messages;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
