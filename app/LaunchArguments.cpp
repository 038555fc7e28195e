/*
 * Reads the command line into a TLaunchArguments and builds the program's messages around it.
 * ParseLaunchArguments walks the arguments once, taking at most one package folder and skipping
 * the toolkit's own options by the three name tables; a usage mistake stops it at once with a
 * Refused result. PackageDirProblem checks a folder on disk, and MissingDisplaySentence weighs the
 * parsed -platform and -display values against the environment. All text for the user goes through
 * QCoreApplication::translate under the "Launch" context.
 */
#include "LaunchArguments.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <array>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <unistd.h>

namespace {

constexpr const char *Program = "velmora-firmware-update";

// The toolkit's own options that take a value in the next argument.
constexpr std::array<std::string_view, 13> QtValueOptions{"platform",        "platformpluginpath",
                                                          "platformtheme",   "plugin",
                                                          "qwindowgeometry", "qwindowicon",
                                                          "qwindowtitle",    "session",
                                                          "display",         "style",
                                                          "stylesheet",      "name",
                                                          "visual"};
// The toolkit's own options that stand alone, or carry their value after "=".
constexpr std::array<std::string_view, 4> QtFlagOptions{"reverse", "widgetcount", "nograb",
                                                        "dograb"};
// Matched by prefix, so "-style=fusion" is let through with its value attached.
constexpr std::array<std::string_view, 3> QtAssignedOptions{
    "style=", "stylesheet=", "qmljsdebugger="};

// An exact match of a name whose dashes have already been removed.
template <std::size_t N>
bool Contains(const std::array<std::string_view, N> &names, std::string_view name) {
    for (const std::string_view known : names)
        if (known == name)
            return true;
    return false;
}

// True when name begins with one of the prefixes; substr stops at name's end, so a name shorter
// than a prefix never matches it.
template <std::size_t N>
bool StartsWithAny(const std::array<std::string_view, N> &prefixes, std::string_view name) {
    for (const std::string_view prefix : prefixes)
        if (name.substr(0, prefix.size()) == prefix)
            return true;
    return false;
}

// Arguments arrive as bytes in the locale's encoding, so messages decode them with it.
QString Local(const std::string &text) {
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// The path's native bytes, decoded the way Qt decodes file names, for messages.
QString ShownPath(const std::filesystem::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

TLaunchArguments Refused(const QString &error) {
    TLaunchArguments refused;
    refused.Command = TLaunchArguments::TCommand::UsageError;
    refused.Error = error;
    return refused;
}

// An unset variable gives a null string, which isEmpty reports as empty, just as it does for a set
// but empty one.
QString Environment(const char *name) {
    const char *value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

} // namespace

TLaunchArguments ParseLaunchArguments(const std::vector<std::string> &arguments) {
    TLaunchArguments parsed;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    bool packageGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Anything after "--", a lone "-" and an empty argument count as the package folder: "-"
        // is taken as a folder of that name, and "" leaves PackageDir empty, which means the
        // folder the program is started in.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            // A second folder is refused at once, even when an earlier --help was seen.
            if (packageGiven)
                return Refused(QCoreApplication::translate(
                                   "Launch", "only one package folder can be given, not also %1")
                                   .arg(Local(argument)));
            parsed.PackageDir = argument;
            packageGiven = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            help = true;
            continue;
        }
        if (argument == "--version") {
            version = true;
            continue;
        }
        // The toolkit takes its options with one dash or two.
        std::string_view name(argument);
        // Both "-platform" and "--platform" become "platform"; "---x" becomes "-x" and ends as
        // unknown.
        name.remove_prefix(name.substr(0, 2) == "--" ? 2 : 1);
        if (Contains(QtFlagOptions, name) || StartsWithAny(QtAssignedOptions, name))
            continue;
        if (Contains(QtValueOptions, name)) {
            if (i + 1 >= arguments.size())
                return Refused(QCoreApplication::translate("Launch", "the option %1 needs a value")
                                   .arg(Local(argument)));
            // The next argument is the value even when it starts with a dash: "-display -h" sets
            // Display to "-h". Only platform and display are kept, for MissingDisplaySentence.
            const QString value = Local(arguments[++i]);
            if (name == "platform")
                parsed.Platform = value;
            else if (name == "display")
                parsed.Display = value;
            continue;
        }
        return Refused(
            QCoreApplication::translate("Launch", "unknown option %1").arg(Local(argument)));
    }
    // Flags are settled only after the loop, so a usage error anywhere wins over --help, and
    // --help wins over --version: "--version --help" gives Help.
    if (help)
        parsed.Command = TLaunchArguments::TCommand::Help;
    else if (version)
        parsed.Command = TLaunchArguments::TCommand::Version;
    return parsed;
}

QString PackageDirProblem(const std::filesystem::path &folder) {
    std::error_code error;
    // The error_code overload reports problems instead of throwing; a missing path leaves the
    // status not_found, which the exists test below reports.
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    // Only a folder that is missing is said to be: a link loop, say, has a reason of its own.
    if (error && error != std::errc::no_such_file_or_directory)
        return QCoreApplication::translate("Launch", "%1 cannot be looked at (%2)")
            .arg(ShownPath(folder), QString::fromLocal8Bit(error.message()));
    if (!std::filesystem::exists(status))
        return QCoreApplication::translate("Launch", "the package folder %1 does not exist")
            .arg(ShownPath(folder));
    if (!std::filesystem::is_directory(status))
        return QCoreApplication::translate("Launch", "%1 is not a folder").arg(ShownPath(folder));
    // On a folder the execute bit is the right to enter it, checked with the real user and group
    // IDs, as access does.
    if (::access(folder.c_str(), X_OK) != 0)
        return QCoreApplication::translate("Launch",
                                           "the package folder %1 cannot be opened: no permission")
            .arg(ShownPath(folder));
    return {};
}

QString LaunchUsage() {
    return QCoreApplication::translate(
        "Launch",
        "Usage: velmora-firmware-update [PACKAGE_DIR]\n"
        "       velmora-firmware-update --help | --version\n"
        "\n"
        "A wizard that updates the firmware of the Velmora CAN interface devices attached to\n"
        "this computer from a firmware package folder: PACKAGE_DIR, or the folder it is\n"
        "started in. Where that folder is no firmware package, the first page offers to open\n"
        "one.\n"
        "\n"
        "Options:\n"
        "  -h, --help     this text\n"
        "  --version      the program's version\n"
        "\n"
        "The Qt toolkit's standard options, such as -platform NAME, are accepted too.\n"
        "Without a display, velmora-firmware-cli lists and updates the devices.\n");
}

QString LaunchVersion() {
    return QStringLiteral("%1 %2\n").arg(QLatin1String(Program), QLatin1String(VELMORA_VERSION));
}

// Both %1 markers take the program's name.
QString LaunchUsageError(const QString &error) {
    return QCoreApplication::translate("Launch",
                                       "%1: %2\nTry \"%1 --help\" for the program's usage.\n")
        .arg(QLatin1String(Program), error);
}

QString MissingDisplaySentence(const TLaunchArguments &arguments) {
    const QString platforms =
        arguments.Platform.isEmpty() ? Environment("QT_QPA_PLATFORM") : arguments.Platform;
    // With no platform named, either X11 or Wayland may be picked, so either display will do.
    bool x11 = platforms.isEmpty();
    bool wayland = platforms.isEmpty();
    // The value is a ';'-separated list of platforms tried in turn; each entry's name is the part
    // before any ':' options.
    for (const QString &entry : platforms.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        if (name == QLatin1String("xcb"))
            x11 = true;
        else if (name.startsWith(QLatin1String("wayland")))
            wayland = true;
        else
            return {}; // offscreen, a framebuffer, VNC: no display needed
    }
    // -display counts only for X11. For example, QT_QPA_PLATFORM=wayland with DISPLAY set and
    // WAYLAND_DISPLAY unset leaves x11 false and gives the sentence.
    const bool display = !arguments.Display.isEmpty() || !Environment("DISPLAY").isEmpty();
    if ((x11 && display) || (wayland && !Environment("WAYLAND_DISPLAY").isEmpty()))
        return {};
    return QCoreApplication::translate(
               "Launch", "%1: there is no display to show the window on (DISPLAY and "
                         "WAYLAND_DISPLAY are not set); start it in a desktop session, or use "
                         "velmora-firmware-cli.\n")
        .arg(QLatin1String(Program));
}

QString UnreachableDisplaySentence() {
    return QCoreApplication::translate(
               "Launch", "%1: no display could be opened to show the window on; start it in a "
                         "desktop session, or use velmora-firmware-cli.\n")
        .arg(QLatin1String(Program));
}
