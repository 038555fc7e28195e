// The program's command line, read before the application object is made: --help and --version
// need no display, and a mistake or a missing display is told in one clear line.
//
//   velmora-firmware-update [PACKAGE_DIR]
//
// PACKAGE_DIR makes the program start as if started in that folder. The Qt toolkit's standard
// options (-platform NAME, -style NAME, ...) are let through to the toolkit.
#pragma once

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

struct TLaunchArguments {
    enum class TCommand { Window, Help, Version, UsageError };
    TCommand Command = TCommand::Window;
    // The firmware package folder to start in; empty: the folder the program is started in.
    std::filesystem::path PackageDir;
    // The platform the -platform option names, if given.
    QString Platform;
    // The display the -display option names, if given.
    QString Display;
    // What is wrong with the command line (UsageError).
    QString Error;
};

// arguments without the program's name, as the system hands them over.
TLaunchArguments ParseLaunchArguments(const std::vector<std::string> &arguments);

// What is wrong with a package folder given on the command line, or empty when it can be
// started in.
QString PackageDirProblem(const std::filesystem::path &folder);

// The usage text that --help prints.
QString LaunchUsage();
// The line that --version prints.
QString LaunchVersion();
// The lines said for a usage error.
QString LaunchUsageError(const QString &error);

// Where the toolkit would need a display that is not there: the one sentence that says so; empty
// when there may be one (or the platform needs none, as offscreen). The environment is read from
// the process's own.
QString MissingDisplaySentence(const TLaunchArguments &arguments);
// The same sentence for a display that is named but cannot be reached.
QString UnreachableDisplaySentence();
