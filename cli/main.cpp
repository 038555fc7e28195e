// velmora-firmware-cli: lists and updates the firmware of the attached Velmora CAN interface
// devices from a firmware package folder, without a display.
#include "CliProgram.h"

#include "Translations.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char **argv) {
    // A reader that went away (a dropped ssh session, a closed pipe) ends neither a run nor the
    // program: what is written to it is lost, and the run, its report and the exit code are not.
    std::signal(SIGPIPE, SIG_IGN);
    // The event loop carries the library's output from the programming worker to the console.
    QCoreApplication application(argc, argv);
    InstallTranslations();
    return RunCli(QCoreApplication::arguments().mid(1));
}
