// velmora-firmware-cli: lists and updates the firmware of the attached Velmora CAN interface
// devices from a firmware package folder, without a display.
#include "CliProgram.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    // The event loop carries the library's output from the programming worker to the console.
    QCoreApplication application(argc, argv);
    return RunCli(QCoreApplication::arguments().mid(1));
}
