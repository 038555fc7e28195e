// velmora-walkthrough: the wizard walked through headless on the demo package and bench, with
// the program's own services. Started inside the package with VELMORA_BENCH naming a copy of
// the demo bench (scripts/demo does both); it saves its pictures into the folder it is given.
#include "TWalkthrough.h"
#include "TWatchdog.h"

#include "TApplication.h"
#include "TMainForm.h"
#include "TProgramServices.h"
#include "Translations.h"

#include "DeviceLibraryStart.h"
#include "TranslatedText.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

QtMessageHandler QtMessages = nullptr;

// The headless platform warns that it cannot pass a window's size hints on to a desktop; with
// no desktop that says nothing to the person watching.
void PassOnQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (text.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    QtMessages(type, context, text);
}

int Failed(const QString &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "Walkthrough failed: %s\n", qUtf8Printable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // Without a display the window is drawn offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QtMessages = qInstallMessageHandler(PassOnQtMessage);
    TApplication application(argc, argv);
    // In the user's language, as the program: LANGUAGE=de walks through the German window.
    InstallTranslations();
    QApplication::setApplicationDisplayName(
        QCoreApplication::translate("TMainForm", "Velmora Firmware update"));

    QCommandLineParser options;
    options.setApplicationDescription(
        QStringLiteral("Walks through the wizard on the demo package with the demo bench, as a "
                       "person would, and saves pictures of its pages into a folder. Start it "
                       "inside the demo package with VELMORA_BENCH naming a copy of the demo "
                       "bench (programming changes the bench)."));
    options.addHelpOption();
    const QCommandLineOption timeout(
        QStringLiteral("timeout"), QStringLiteral("Give up after this many seconds (default 180)."),
        QStringLiteral("seconds"), QStringLiteral("180"));
    options.addOption(timeout);
    options.addPositionalArgument(QStringLiteral("pictures"),
                                  QStringLiteral("The folder for the pictures."));
    options.process(application);
    if (options.positionalArguments().size() != 1)
        options.showHelp(2);
    bool validTimeout = false;
    const int seconds = options.value(timeout).toInt(&validTimeout);
    if (!validTimeout || seconds <= 0)
        return Failed(QStringLiteral("--timeout wants a number of seconds."));

    const QString folder = QDir(options.positionalArguments().front()).absolutePath();
    if (!QDir().mkpath(folder))
        return Failed(QStringLiteral("The folder %1 cannot be made.").arg(folder));
    if (qEnvironmentVariableIsEmpty("VELMORA_BENCH"))
        return Failed(QStringLiteral("VELMORA_BENCH is not set: it must name a copy of the demo "
                                     "bench (demo/bench.ini)."));

    TWatchdog watchdog{std::chrono::seconds(seconds)};

    TFlashHost flashHost;
    if (const TUserText fault = StartDeviceLibraries(flashHost); !fault.Empty())
        return Failed(TranslatedText(fault));
    // The walkthrough's run takes a lock of its own: it programs only the bench it is given, and
    // a real run elsewhere on the machine must not make it fail, nor it that run.
    const QTemporaryDir lockFolder;
    if (!lockFolder.isValid())
        return Failed(QStringLiteral("No temporary folder for the run lock."));
    TProgramServices services(application, flashHost,
                              {lockFolder.filePath(QStringLiteral("run.lock")).toStdString()});
    TMainForm MainForm(services.ForWindow());
    services.WatchDeviceChanges(MainForm);
    services.WatchStopSignals(MainForm);

    TWalkthrough walkthrough(MainForm, watchdog, folder);
    try {
        walkthrough.Run();
    } catch (const TWalkthroughError &error) {
        return Failed(QString::fromStdString(error.what()));
    }
    std::printf("\nThe walkthrough is done. Its pictures:\n");
    for (const QString &picture : walkthrough.Pictures())
        std::printf("  %s\n", qUtf8Printable(picture));
    return 0;
}
