// Velmora Firmware Update: started inside a firmware package folder, or with one on the command
// line, which stays the current directory for the whole run.
#include "LaunchArguments.h"
#include "TApplication.h"
#include "TMainForm.h"
#include "TProgramServices.h"

#include "TCurrentDirectory.h"
#include "Translations.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Print(FILE *stream, const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// What the command line asks for when it asks for no window, or cannot have one: printed, and
// the program's exit code.
int AnswerWithoutWindow(const std::vector<std::string> &arguments) {
    const TLaunchArguments launch = ParseLaunchArguments(arguments);
    switch (launch.Command) {
    case TLaunchArguments::TCommand::Help:
        Print(stdout, LaunchUsage());
        return EXIT_SUCCESS;
    case TLaunchArguments::TCommand::Version:
        Print(stdout, LaunchVersion());
        return EXIT_SUCCESS;
    case TLaunchArguments::TCommand::UsageError:
        Print(stderr, LaunchUsageError(launch.Error));
        return 2;
    case TLaunchArguments::TCommand::Window:
        break;
    }
    if (!launch.PackageDir.empty()) {
        if (const QString problem = PackageDirProblem(launch.PackageDir); !problem.isEmpty()) {
            Print(stderr, LaunchUsageError(problem));
            return 2;
        }
    }
    Print(stderr, MissingDisplaySentence(launch));
    return EXIT_FAILURE;
}

// Whether the command line asks for the window, and it can be shown.
bool WantsWindow(const TLaunchArguments &launch) {
    return launch.Command == TLaunchArguments::TCommand::Window &&
           (launch.PackageDir.empty() || PackageDirProblem(launch.PackageDir).isEmpty()) &&
           MissingDisplaySentence(launch).isEmpty();
}

// While the application is made: the toolkit's complaints about the display are held back, and
// its fatal end for want of one becomes one sentence and exit code 1 instead of an abort.
QtMessageHandler ToolkitHandler = nullptr;
QStringList HeldMessages;
void WhileStarting(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        Print(stderr, UnreachableDisplaySentence());
        std::_Exit(EXIT_FAILURE);
    }
    if (type == QtFatalMsg) {
        for (const QString &held : std::as_const(HeldMessages))
            Print(stderr, held + QLatin1Char('\n'));
        ToolkitHandler(type, context, message);
        return;
    }
    HeldMessages.append(qFormatLogMessage(type, context, message));
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TLaunchArguments launch = ParseLaunchArguments(arguments);
    if (!WantsWindow(launch)) {
        QCoreApplication application(argc, argv);
        InstallTranslations();
        return AnswerWithoutWindow(arguments);
    }

    // The flash libraries run in a host process of ours, which lives as long as the window. It
    // binds them while the toolkit starts.
    TFlashHost flashHost;
    flashHost.Launch();
    ToolkitHandler = qInstallMessageHandler(WhileStarting);
    TApplication application(argc, argv);
    qInstallMessageHandler(ToolkitHandler);
    for (const QString &message : std::as_const(HeldMessages))
        Print(stderr, message + QLatin1Char('\n'));

    InstallTranslations();
    QApplication::setApplicationDisplayName(
        QCoreApplication::translate("TMainForm", "Velmora Firmware update"));
    // The host's notices are shown in these boxes too, for as long as the window lives.
    TQtMessageBox messages;
    if (!BindDeviceLibraries(messages, flashHost))
        return EXIT_FAILURE;
    // Bound before: the stand-ins take a relative bench path from the folder the program was
    // started in.
    if (!launch.PackageDir.empty()) {
        try {
            TCurrentDirectory::Set(launch.PackageDir);
        } catch (const std::filesystem::filesystem_error &error) {
            Print(stderr, LaunchUsageError(QString::fromLocal8Bit(error.what())));
            return 2;
        }
    }

    TProgramServices services(application, flashHost);
    TMainForm MainForm(services.ForWindow());
    services.WatchDeviceChanges(MainForm);
    services.WatchStopSignals(MainForm);
    MainForm.show();
    // Over the window: what a run that was cut off left behind, and what became of the PCIe
    // cards an earlier run left waiting for a power cycle.
    QTimer::singleShot(0, &MainForm, [&services, &MainForm] {
        services.TellOfInterruptedRuns(MainForm);
        services.TellOfPowerCycles();
    });
    return application.exec();
}
