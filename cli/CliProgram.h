// velmora-firmware-cli: the commands over the core, with the real device libraries. main.cpp
// makes the application object and calls RunCli.
#pragma once

#include <QStringList>

// Runs the command line (the arguments after the program's name) and answers the exit code.
int RunCli(const QStringList &arguments);
