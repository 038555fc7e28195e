#include "CliArguments.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

TCliParseResult Refused(const QString &error) {
    return {std::nullopt, error};
}

// A serial number as the device list shows it: signed decimal text of a 32-bit value.
std::optional<int32_t> ParseSerial(const QString &text) {
    static const QRegularExpression Decimal(QStringLiteral("^-?[0-9]+$"));
    if (!Decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

TCliParseResult ParseCliArguments(const QStringList &arguments) {
    TCliArguments parsed;
    std::optional<QString> command;
    QStringList operands;
    bool help = false;
    bool version = false;
    bool packageGiven = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        const bool looksLikeOption = !optionsEnded && argument.startsWith(QLatin1Char('-')) &&
                                     argument != QLatin1String("-") &&
                                     !ParseSerial(argument).has_value();
        if (!looksLikeOption) {
            if (!command)
                command = argument;
            else
                operands.append(argument);
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (argument == QLatin1String("--json")) {
            parsed.Json = true;
        } else if (argument == QLatin1String("--all")) {
            parsed.All = true;
        } else if (argument == QLatin1String("--yes") || argument == QLatin1String("-y")) {
            parsed.Yes = true;
        } else if (argument == QLatin1String("--package") ||
                   argument.startsWith(QLatin1String("--package="))) {
            QString folder;
            if (argument == QLatin1String("--package")) {
                if (i + 1 >= arguments.size())
                    return Refused(QStringLiteral("--package needs a folder"));
                folder = arguments[++i];
            } else {
                folder = argument.mid(qsizetype(sizeof("--package=") - 1));
            }
            if (packageGiven)
                return Refused(QStringLiteral("--package is given twice"));
            if (folder.isEmpty())
                return Refused(QStringLiteral("--package needs a folder"));
            packageGiven = true;
            parsed.Package = folder;
        } else {
            return Refused(QStringLiteral("unknown option %1").arg(argument));
        }
    }

    if (help) {
        parsed.Command = TCliArguments::TCommand::Help;
        return {parsed, {}};
    }
    if (version) {
        parsed.Command = TCliArguments::TCommand::Version;
        return {parsed, {}};
    }
    if (!command)
        return Refused(QStringLiteral("no command given (list or update)"));

    if (*command == QLatin1String("list")) {
        parsed.Command = TCliArguments::TCommand::List;
        if (!operands.isEmpty())
            return Refused(QStringLiteral("list takes no devices: %1").arg(operands.first()));
        if (parsed.All)
            return Refused(QStringLiteral("--all belongs to update, not to list"));
        if (parsed.Yes)
            return Refused(QStringLiteral("--yes belongs to update, not to list"));
        return {parsed, {}};
    }
    if (*command != QLatin1String("update"))
        return Refused(QStringLiteral("unknown command %1 (list or update)").arg(*command));

    parsed.Command = TCliArguments::TCommand::Update;
    for (const QString &operand : operands) {
        const std::optional<int32_t> serial = ParseSerial(operand);
        if (!serial)
            return Refused(
                QStringLiteral("%1 is not a serial number (a decimal number as list shows it)")
                    .arg(operand));
        if (std::find(parsed.Serials.begin(), parsed.Serials.end(), *serial) ==
            parsed.Serials.end())
            parsed.Serials.push_back(*serial);
    }
    if (parsed.All && !parsed.Serials.empty())
        return Refused(QStringLiteral("update takes either --all or serial numbers, not both"));
    if (!parsed.All && parsed.Serials.empty())
        return Refused(QStringLiteral("update needs --all or the serial numbers of the devices"));
    return {parsed, {}};
}

QString CliUsage() {
    return QStringLiteral(
        "Usage: velmora-firmware-cli [--package DIR] list [--json]\n"
        "       velmora-firmware-cli [--package DIR] update (--all | SERIAL...) [--yes] [--json]\n"
        "       velmora-firmware-cli --help | --version\n"
        "\n"
        "Lists and updates the firmware of the Velmora CAN interface devices attached to this\n"
        "computer from a firmware package folder: the current directory, or DIR.\n"
        "\n"
        "Commands:\n"
        "  list             every attached device as the wizard's device list shows it: name,\n"
        "                   serial, card, channel, driver, firmware, new firmware, set folder\n"
        "  update           programs the devices named by their serial numbers (or all of\n"
        "                   them) as the wizard's \"Start Upgrade\" does, then restarts them\n"
        "\n"
        "Options:\n"
        "  --package DIR    the firmware package folder (default: the current directory)\n"
        "  --all            update every attached device\n"
        "  -y, --yes        update without asking; needed when standard input is no terminal\n"
        "  --json           print the result as JSON on standard output\n"
        "  -h, --help       this text\n"
        "  --version        the program's version\n"
        "\n"
        "Progress goes to standard error. Exit codes: 0 every device updated (or needs a power\n"
        "cycle), 1 a device failed, did not take or was not programmed, 2 usage error, no\n"
        "device matched or the update was not confirmed, 3 another run holds the lock.\n");
}
