/*
 * Turns the command line into a TCliArguments or a translated refusal, and builds the usage text.
 * ParseCliArguments walks the arguments once. The first word that is not an option becomes the
 * command and later ones become operands. Each option sets its field and is also noted in a list
 * for the command it belongs to (update, history, merge, sign or check). After the walk, help and
 * version win; then the command is matched, and any option noted for another command is refused
 * with a message naming where it belongs. Unknown options get a suggestion from NearestOption,
 * which combines a unique-prefix match with an edit-distance search over LongOptions.
 */
#include "CliArguments.h"

#include "TFlashHost.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <array>

// The usage of the device commands, before that of the seal.
static QString CliBaseUsage();

namespace {

// The result carrying no arguments and only the error text; every refusal in this file is built
// through it.
TCliParseResult Refused(const QString &error) {
    return {std::nullopt, error};
}

// A serial number as the device list shows it: signed decimal text of a 32-bit value.
std::optional<int32_t> ParseSerial(const QString &text) {
    // Only an optional minus followed by digits passes, so "-42" is accepted but "+42", "4 2" and
    // "" are not.
    static const QRegularExpression Decimal(QStringLiteral("^-?[0-9]+$"));
    if (!Decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Digits that overflow int, such as "3000000000", fail the conversion here even though they
    // match the pattern.
    if (!ok)
        return std::nullopt;
    return value;
}

// A linear search keeps the first-seen order and drops repeats: serials 5, 7, 5 give {5, 7}.
void AddOnce(std::vector<int32_t> &serials, int32_t serial) {
    if (std::find(serials.begin(), serials.end(), serial) == serials.end())
        serials.push_back(serial);
}

// A timeout option's seconds, 1 to a week; none, with why in refused, when the value is missing
// (needs) or no such number (notSeconds, with the value and the longest timeout).
std::optional<int64_t> TimeoutSeconds(const QString &seconds, bool missing, const char *needs,
                                      const char *notSeconds, QString &refused) {
    // refused is written only on failure, and callers tell a refusal from success by testing it
    // for emptiness.
    if (missing || seconds.isEmpty()) {
        // needs and notSeconds arrive as untranslated source text, marked with QT_TRANSLATE_NOOP
        // in the same "CliArguments" context, so the translation lookup happens here.
        refused = QCoreApplication::translate("CliArguments", needs);
        return std::nullopt;
    }
    // Which values are accepted is decided by TFlashHost::ParseDeviceTimeout; any value it rejects
    // becomes the notSeconds refusal.
    const auto timeout = TFlashHost::ParseDeviceTimeout(seconds.toStdString());
    if (!timeout) {
        // %1 receives the value as typed and %2 the count of MaxDeviceTimeout, the longest timeout
        // accepted.
        refused = QCoreApplication::translate("CliArguments", notSeconds)
                      .arg(seconds)
                      .arg(TFlashHost::MaxDeviceTimeout.count());
        return std::nullopt;
    }
    return timeout->count();
}

// An option's value: "--name value" or "--name=value". none: this argument is not the option.
// An empty value when the option ends the command line.
std::optional<QString> OptionValue(const QStringList &arguments, qsizetype &i, QLatin1String name,
                                   bool &missing) {
    const QString &argument = arguments[i];
    // Reset on every call because a single flag is shared by all the option tests in the parse
    // loop's else-if chain.
    missing = false;
    // An exact match takes the next argument whatever it looks like, so "--output --json" sets the
    // output to "--json". i is advanced so that the loop does not read that value again.
    if (argument == name) {
        // When the option ends the line, the value is engaged but empty and missing is set, so the
        // caller shows its own "needs" message.
        if (i + 1 >= arguments.size()) {
            missing = true;
            return QString();
        }
        return arguments[++i];
    }
    // Matching on the name plus "=" keeps "--serialx" from being read as --serial. The value is
    // everything after the first "=": "--output=a=b" yields "a=b", and "--output=" yields an empty
    // value with missing false.
    if (argument.startsWith(name + QLatin1Char('=')))
        return argument.mid(name.size() + 1);
    return std::nullopt;
}

// The options a misspelt one may have meant.
constexpr std::array<const char *, 22> LongOptions{"--help",         "--version",
                                                   "--json",         "--all",
                                                   "--yes",          "--reinstall",
                                                   "--allow-older",  "--dry-run",
                                                   "--exclude",      "--device-timeout",
                                                   "--call-timeout", "--package",
                                                   "--serial",       "--limit",
                                                   "--format",       "--output",
                                                   "--latest",       "--host-from-folder",
                                                   "--resume",       "--sign",
                                                   "--keyring",      "--require-sealed"};

// Levenshtein distance kept in a single row. row[j] holds the distance from the first i characters
// of from to the first j of to, and diagonal saves the previous row's row[j - 1] before it is
// overwritten. For example, "ab" to "ba" is 2, because a swap costs two substitutions.
qsizetype EditDistance(const QString &from, const QString &to) {
    std::vector<qsizetype> row(size_t(to.size()) + 1);
    for (qsizetype j = 0; j <= to.size(); ++j)
        row[size_t(j)] = j;
    for (qsizetype i = 1; i <= from.size(); ++i) {
        qsizetype diagonal = row[0];
        // Turning i characters into none takes i deletions.
        row[0] = i;
        for (qsizetype j = 1; j <= to.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            // The cheapest of a deletion (above + 1), an insertion (left + 1), or a match or
            // substitution from the diagonal.
            row[size_t(j)] = std::min(
                {above + 1, row[size_t(j - 1)] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[size_t(to.size())];
}

// The option an unknown one most likely meant: the only one it begins, else the only one within
// two typing slips. Empty when there is no such option.
QString NearestOption(const QString &argument) {
    // Only the part before the first "=" is compared, so "--all=x" is looked up as "--all".
    const QString name = argument.section(QLatin1Char('='), 0, 0);
    // Short forms such as "-x", and a bare "--", get no suggestion.
    if (!name.startsWith(QLatin1String("--")) || name.size() < 3)
        return {};
    QStringList begun;
    QStringList nearest;
    // Starting best at 3 means only distances 0 to 2 are ever collected.
    qsizetype best = 3;
    for (const char *option : LongOptions) {
        const QString candidate = QLatin1String(option);
        // Prefix matches are collected whatever their distance. "--dev" begins only
        // "--device-timeout" and is answered with it, although the distance between them is 11.
        if (candidate.startsWith(name))
            begun.append(candidate);
        const qsizetype distance = EditDistance(name, candidate);
        // A strictly smaller distance restarts the list, and an equal one joins it, so ties are
        // kept.
        if (distance < best) {
            best = distance;
            nearest = {candidate};
        } else if (distance == best) {
            nearest.append(candidate);
        }
    }
    // A unique prefix outranks the distance search. With several, the distance decides: "--all"
    // begins both "--all" and "--allow-older", and "--all" wins at distance 0.
    if (begun.size() == 1)
        return begun.first();
    // Two options tied at the best distance cancel each other, and nothing is suggested.
    return nearest.size() == 1 ? nearest.first() : QString();
}

TCliParseResult UnknownOption(const QString &argument) {
    const QString meant = NearestOption(argument);
    // Without a suggestion, the message shows just the argument as written, "=value" included.
    if (meant.isEmpty())
        return Refused(
            QCoreApplication::translate("CliArguments", "unknown option %1").arg(argument));
    return Refused(
        QCoreApplication::translate("CliArguments", "unknown option %1; did you mean %2?")
            .arg(argument, meant));
}

} // namespace

// Scans the raw arguments without parsing them, so it answers even for a command line that
// ParseCliArguments refuses. Like the parser, it stops at "--", after which "--json" is an
// operand.
bool AsksForJson(const QStringList &arguments) {
    for (const QString &argument : arguments) {
        if (argument == QLatin1String("--"))
            return false;
        if (argument == QLatin1String("--json"))
            return true;
    }
    return false;
}

TCliParseResult ParseCliArguments(const QStringList &arguments) {
    TCliArguments parsed;
    std::optional<QString> command;
    QStringList operands;
    // The options of update that were given, by the name the user wrote, in order.
    QStringList updateOptions;
    // The options of history that were given.
    QStringList historyOptions;
    // The options of report merge that were given.
    QStringList mergeOptions;
    // The options of the seal that were given: --sign, then --keyring and --require-sealed.
    QStringList signOptions;
    // Collects --keyring and --require-sealed, which package seal and history refuse.
    QStringList checkOptions;
    bool help = false;
    bool version = false;
    // Makes a second --package a refusal, and lets package, report merge and history refuse it.
    bool packageGiven = false;
    // Set by the first "--". Everything after it, "--help" included, is taken as the command or an
    // operand.
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // A negative serial such as "-5" is an operand rather than an option, and so is a lone
        // "-"; ParseSerial is tried here for that reason.
        const bool looksLikeOption = !optionsEnded && argument.startsWith(QLatin1Char('-')) &&
                                     argument != QLatin1String("-") &&
                                     !ParseSerial(argument).has_value();
        if (!looksLikeOption) {
            // The first non-option word is the command wherever it stands, so "--json list" and
            // "list --json" parse alike.
            if (!command)
                command = argument;
            else
                operands.append(argument);
            continue;
        }
        // Only the first "--" ends options; a later one is an operand, because optionsEnded then
        // makes looksLikeOption false.
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Filled by whichever OptionValue call matches; each branch that takes a value tests it
        // before using it.
        bool missing = false;
        // Flags only record that they were seen; help and version are acted on after the loop. An
        // unknown option anywhere therefore still refuses, as in "--help --bogus".
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (argument == QLatin1String("--json")) {
            // --json goes to no group, so every command accepts it except report merge, which
            // refuses it after the loop.
            parsed.Json = true;
        } else if (argument == QLatin1String("--all")) {
            parsed.All = true;
            // The argument is noted as written, so a later command check can name the exact
            // misplaced option, "-y" included.
            updateOptions.append(argument);
        } else if (argument == QLatin1String("--yes") || argument == QLatin1String("-y")) {
            parsed.Yes = true;
            updateOptions.append(argument);
        } else if (argument == QLatin1String("--reinstall")) {
            parsed.Reinstall = true;
            updateOptions.append(argument);
        } else if (argument == QLatin1String("--allow-older")) {
            parsed.AllowOlder = true;
            updateOptions.append(argument);
        } else if (argument == QLatin1String("--resume")) {
            parsed.Resume = true;
            updateOptions.append(argument);
        } else if (argument == QLatin1String("--dry-run")) {
            parsed.DryRun = true;
            updateOptions.append(argument);
        } else if (const std::optional<QString> excluded =
                       OptionValue(arguments, i, QLatin1String("--exclude"), missing)) {
            // Catches both "--exclude" ending the line and "--exclude=" with nothing after it.
            if (missing || excluded->isEmpty())
                return Refused(
                    QCoreApplication::translate("CliArguments", "--exclude needs a serial number"));
            const std::optional<int32_t> serial = ParseSerial(*excluded);
            if (!serial)
                return Refused(QCoreApplication::translate(
                                   "CliArguments", "--exclude %1: not a serial number (a decimal "
                                                   "number as list shows it)")
                                   .arg(*excluded));
            // Repeated --exclude options accumulate, with duplicates dropped.
            AddOnce(parsed.Exclude, *serial);
            // Noted under the bare name rather than the "--exclude=..." text, so messages name the
            // option without its value.
            updateOptions.append(QStringLiteral("--exclude"));
        } else if (const std::optional<QString> seconds =
                       OptionValue(arguments, i, QLatin1String("--device-timeout"), missing)) {
            QString refused;
            // A repeated timeout option overwrites the earlier one; only a refusal stops the
            // parse.
            parsed.DeviceTimeout = TimeoutSeconds(
                *seconds, missing,
                QT_TRANSLATE_NOOP("CliArguments", "--device-timeout needs a number of seconds"),
                QT_TRANSLATE_NOOP("CliArguments",
                                  "--device-timeout %1: not a number of seconds from 1 to %2"),
                refused);
            if (!refused.isEmpty())
                return Refused(refused);
        } else if (const std::optional<QString> seconds =
                       OptionValue(arguments, i, QLatin1String("--call-timeout"), missing)) {
            QString refused;
            // Handled exactly like --device-timeout, with its own messages.
            parsed.CallTimeout = TimeoutSeconds(
                *seconds, missing,
                QT_TRANSLATE_NOOP("CliArguments", "--call-timeout needs a number of seconds"),
                QT_TRANSLATE_NOOP("CliArguments",
                                  "--call-timeout %1: not a number of seconds from 1 to %2"),
                refused);
            if (!refused.isEmpty())
                return Refused(refused);
        } else if (const std::optional<QString> serial =
                       OptionValue(arguments, i, QLatin1String("--serial"), missing)) {
            if (missing || serial->isEmpty())
                return Refused(
                    QCoreApplication::translate("CliArguments", "--serial needs a serial number"));
            // A later --serial replaces an earlier one, so history filters on a single device.
            parsed.HistorySerial = ParseSerial(*serial);
            if (!parsed.HistorySerial)
                return Refused(QCoreApplication::translate(
                                   "CliArguments", "--serial %1: not a serial number (a decimal "
                                                   "number as list shows it)")
                                   .arg(*serial));
            historyOptions.append(QStringLiteral("--serial"));
        } else if (const std::optional<QString> limit =
                       OptionValue(arguments, i, QLatin1String("--limit"), missing)) {
            if (missing || limit->isEmpty())
                return Refused(
                    QCoreApplication::translate("CliArguments", "--limit needs a number of runs"));
            // Digits only, so "-3" and "+3" are refused by the pattern. "0" passes the pattern but
            // fails runs < 1, and an overflowing count fails toInt.
            static const QRegularExpression Count(QStringLiteral("^[0-9]+$"));
            bool ok = Count.match(*limit).hasMatch();
            // toInt is skipped when the pattern fails, which leaves ok false and runs 0.
            const int runs = ok ? limit->toInt(&ok, 10) : 0;
            if (!ok || runs < 1)
                return Refused(QCoreApplication::translate(
                                   "CliArguments", "--limit %1: not a number of runs from 1 up")
                                   .arg(*limit));
            parsed.Limit = runs;
            historyOptions.append(QStringLiteral("--limit"));
        } else if (argument == QLatin1String("--latest")) {
            parsed.Latest = true;
            mergeOptions.append(argument);
        } else if (argument == QLatin1String("--host-from-folder")) {
            parsed.HostFromFolder = true;
            mergeOptions.append(argument);
        } else if (const std::optional<QString> format =
                       OptionValue(arguments, i, QLatin1String("--format"), missing)) {
            // Compared with the exact lower-case names, so "CSV" is refused.
            static const QStringList Formats = {QStringLiteral("csv"), QStringLiteral("html"),
                                                QStringLiteral("junit"), QStringLiteral("json")};
            if (missing || format->isEmpty())
                return Refused(QCoreApplication::translate(
                    "CliArguments", "--format needs csv, html, junit or json"));
            if (!Formats.contains(*format))
                return Refused(QCoreApplication::translate(
                                   "CliArguments", "--format %1: not csv, html, junit or json")
                                   .arg(*format));
            // A later --format or --output replaces an earlier one.
            parsed.Format = *format;
            mergeOptions.append(QStringLiteral("--format"));
        } else if (const std::optional<QString> output =
                       OptionValue(arguments, i, QLatin1String("--output"), missing)) {
            if (missing || output->isEmpty())
                return Refused(
                    QCoreApplication::translate("CliArguments", "--output needs a file"));
            parsed.Output = *output;
            mergeOptions.append(QStringLiteral("--output"));
        } else if (argument == QLatin1String("--require-sealed")) {
            // --require-sealed and --keyring go to checkOptions, which package seal and history
            // refuse after the loop.
            parsed.RequireSealed = true;
            checkOptions.append(argument);
        } else if (const std::optional<QString> key =
                       OptionValue(arguments, i, QLatin1String("--sign"), missing)) {
            if (missing || key->isEmpty())
                return Refused(QCoreApplication::translate(
                    "CliArguments", "--sign needs a key (a fingerprint, key id or user id)"));
            // --sign is kept apart in signOptions because only package seal accepts it, and the
            // checks after the loop rely on that separation.
            parsed.SignKey = *key;
            signOptions.append(QStringLiteral("--sign"));
        } else if (const std::optional<QString> keyring =
                       OptionValue(arguments, i, QLatin1String("--keyring"), missing)) {
            if (missing || keyring->isEmpty())
                return Refused(
                    QCoreApplication::translate("CliArguments", "--keyring needs a file"));
            parsed.Keyring = *keyring;
            checkOptions.append(QStringLiteral("--keyring"));
        } else if (const std::optional<QString> folder =
                       OptionValue(arguments, i, QLatin1String("--package"), missing)) {
            // The repeat check comes before the value check, so a second --package is refused even
            // when its value is missing.
            if (packageGiven)
                return Refused(
                    QCoreApplication::translate("CliArguments", "--package is given twice"));
            if (missing || folder->isEmpty())
                return Refused(
                    QCoreApplication::translate("CliArguments", "--package needs a folder"));
            packageGiven = true;
            parsed.Package = *folder;
        } else {
            // Any other argument starting with '-' ends the parse, so a misspelt option is never
            // taken as the command.
            return UnknownOption(argument);
        }
    }

    // Help and version need no command and skip every command check, so "--help update --all
    // --latest" is accepted as help.
    if (help) {
        parsed.Command = TCliArguments::TCommand::Help;
        return {parsed, {}};
    }
    if (version) {
        parsed.Command = TCliArguments::TCommand::Version;
        return {parsed, {}};
    }
    // Reached when only options were given, such as "--json" alone.
    if (!command)
        return Refused(QCoreApplication::translate(
            "CliArguments", "no command given (list, update, history, report or package)"));

    // package is settled before the general --sign check below, because --sign is valid for
    // package seal.
    if (*command == QLatin1String("package")) {
        parsed.Command = TCliArguments::TCommand::Package;
        // value(0) gives an empty string when there are no operands, which selects the message
        // asking for seal or verify.
        const QString action = operands.value(0);
        if (action != QLatin1String("seal") && action != QLatin1String("verify"))
            return Refused(action.isEmpty()
                               ? QCoreApplication::translate("CliArguments",
                                                             "package needs seal DIR or verify DIR")
                               : QCoreApplication::translate(
                                     "CliArguments", "unknown package command %1 (seal or verify)")
                                     .arg(action));
        // An explicitly empty operand, such as "" from the shell, counts as no folder.
        if (operands.size() < 2 || operands[1].isEmpty())
            return Refused(QCoreApplication::translate("CliArguments", "package %1 needs a folder")
                               .arg(action));
        if (operands.size() > 2)
            return Refused(
                QCoreApplication::translate("CliArguments", "package %1 takes one folder: %2")
                    .arg(action, operands[2]));
        const QStringList wrong = updateOptions + historyOptions;
        if (!wrong.isEmpty())
            return Refused(
                QCoreApplication::translate("CliArguments", "%1 belongs to update, not to package")
                    .arg(wrong.first()));
        // The folder is taken only from the DIR operand; a --package here is refused rather than
        // ignored.
        if (packageGiven)
            return Refused(QCoreApplication::translate(
                "CliArguments", "package takes its folder as DIR, not as --package"));
        // Set before the seal and verify checks; a refusal below discards parsed anyway.
        parsed.PackageDir = operands[1];
        if (action == QLatin1String("seal")) {
            parsed.PackageAction = TCliArguments::TPackageAction::Seal;
            // seal refuses --keyring and --require-sealed, and verify refuses --sign, so each
            // action keeps only its own options.
            if (!checkOptions.isEmpty())
                return Refused(QCoreApplication::translate("CliArguments",
                                                           "%1 belongs to package verify, list "
                                                           "and update, not to package seal")
                                   .arg(checkOptions.first()));
        } else if (!signOptions.isEmpty()) {
            return Refused(QCoreApplication::translate(
                "CliArguments", "--sign belongs to package seal, not to package verify"));
        }
        return {parsed, {}};
    }
    // Every command other than package, an unknown one included, is refused here first: "frob
    // --sign K" reports --sign rather than the unknown command.
    if (!signOptions.isEmpty())
        return Refused(
            QCoreApplication::translate("CliArguments", "--sign belongs to package seal, not to %1")
                .arg(*command));

    if (*command == QLatin1String("report")) {
        // merge must be the first operand; the remaining operands are the paths to merge.
        if (operands.isEmpty() || operands.first() != QLatin1String("merge"))
            return Refused(operands.isEmpty()
                               ? QCoreApplication::translate("CliArguments", "report needs merge")
                               : QCoreApplication::translate("CliArguments",
                                                             "unknown report command %1 (merge)")
                                     .arg(operands.first()));
        parsed.Command = TCliArguments::TCommand::ReportMerge;
        parsed.Reports = operands.mid(1);
        if (parsed.Reports.isEmpty())
            return Refused(QCoreApplication::translate(
                "CliArguments", "report merge needs the reports or folders to merge"));
        // others lists update options before history ones, so others.first() is an update option
        // exactly when updateOptions is non-empty, which matches the command the message names.
        const QStringList others = updateOptions + historyOptions;
        if (!others.isEmpty())
            return Refused(
                QCoreApplication::translate("CliArguments", "%1 belongs to %2, not to report merge")
                    .arg(others.first(), updateOptions.isEmpty() ? QStringLiteral("history")
                                                                 : QStringLiteral("update")));
        if (packageGiven)
            return Refused(QCoreApplication::translate(
                "CliArguments", "--package belongs to list and update, not to report merge"));
        // Refused with a pointer to --format json, which is how this command writes JSON.
        if (parsed.Json)
            return Refused(QCoreApplication::translate(
                "CliArguments", "report merge writes JSON with --format json, not --json"));
        return {parsed, {}};
    }
    // Merge options on any other command, an unknown one included, are refused before the command
    // itself is matched.
    if (!mergeOptions.isEmpty())
        return Refused(
            QCoreApplication::translate("CliArguments", "%1 belongs to report merge, not to %2")
                .arg(mergeOptions.first(), *command));

    if (*command == QLatin1String("history")) {
        parsed.Command = TCliArguments::TCommand::History;
        // history refuses --keyring and --require-sealed.
        if (!checkOptions.isEmpty())
            return Refused(QCoreApplication::translate("CliArguments",
                                                       "%1 belongs to list, update and package "
                                                       "verify, not to history")
                               .arg(checkOptions.first()));
        // history takes its device only through --serial; a bare operand is refused even when it
        // is a valid serial.
        if (!operands.isEmpty())
            return Refused(
                QCoreApplication::translate(
                    "CliArguments", "history takes no devices: %1 (--serial SERIAL names one)")
                    .arg(operands.first()));
        if (!updateOptions.isEmpty())
            return Refused(
                QCoreApplication::translate("CliArguments", "%1 belongs to update, not to history")
                    .arg(updateOptions.first()));
        // The reports are in the state folder, whatever package a run used.
        if (packageGiven)
            return Refused(QCoreApplication::translate(
                "CliArguments", "--package belongs to list and update, not to history"));
        return {parsed, {}};
    }
    // History options are refused here only for list and update; for an unknown command, the
    // unknown-command message below takes precedence.
    const bool known = *command == QLatin1String("list") || *command == QLatin1String("update");
    if (known && !historyOptions.isEmpty())
        return Refused(
            QCoreApplication::translate("CliArguments", "%1 belongs to history, not to %2")
                .arg(historyOptions.first(), *command));

    if (*command == QLatin1String("list")) {
        parsed.Command = TCliArguments::TCommand::List;
        // Operands, serials included, are refused for list.
        if (!operands.isEmpty())
            return Refused(QCoreApplication::translate("CliArguments", "list takes no devices: %1")
                               .arg(operands.first()));
        if (!updateOptions.isEmpty())
            return Refused(
                QCoreApplication::translate("CliArguments", "%1 belongs to update, not to list")
                    .arg(updateOptions.first()));
        return {parsed, {}};
    }
    // Every other command was decided above, so anything reaching this point other than update is
    // unknown.
    if (*command != QLatin1String("update"))
        return Refused(
            QCoreApplication::translate(
                "CliArguments", "unknown command %1 (list, update, history, report or package)")
                .arg(*command));

    parsed.Command = TCliArguments::TCommand::Update;
    // Each operand must be a serial, and repeats are dropped: "update 5 5" yields Serials {5}.
    for (const QString &operand : operands) {
        const std::optional<int32_t> serial = ParseSerial(operand);
        if (!serial)
            return Refused(
                QCoreApplication::translate(
                    "CliArguments", "%1 is not a serial number (a decimal number as list shows it)")
                    .arg(operand));
        AddOnce(parsed.Serials, *serial);
    }
    // Only the options that choose devices are refused; --dry-run, --yes, --json, --package and
    // the timeouts pass with --resume.
    if (parsed.Resume) {
        // The run to resume decides the devices.
        if (parsed.All || !parsed.Serials.empty() || parsed.Reinstall || parsed.AllowOlder ||
            !parsed.Exclude.empty())
            return Refused(QCoreApplication::translate(
                "CliArguments", "update --resume takes no --all, serial numbers, --reinstall, "
                                "--allow-older or --exclude: the run it resumes names the "
                                "devices"));
        return {parsed, {}};
    }
    // --all and serials exclude each other, while --exclude combines with either.
    if (parsed.All && !parsed.Serials.empty())
        return Refused(QCoreApplication::translate(
            "CliArguments", "update takes either --all or serial numbers, not both"));
    // With neither --all nor serials, and --resume already handled above, no devices are named.
    if (!parsed.All && parsed.Serials.empty())
        return Refused(QCoreApplication::translate(
            "CliArguments", "update needs --all, --resume or the serial numbers of the devices"));
    // Named devices are programmed as named; these only widen what --all takes.
    if (!parsed.All && parsed.Reinstall)
        return Refused(QCoreApplication::translate(
            "CliArguments", "--reinstall belongs to --all: named devices are "
                            "programmed whatever they run"));
    // Same rule as --reinstall: with named serials, --allow-older is refused.
    if (!parsed.All && parsed.AllowOlder)
        return Refused(QCoreApplication::translate(
            "CliArguments", "--allow-older belongs to --all: named devices are "
                            "programmed whatever they run"));
    return {parsed, {}};
}

// The usage text is built from two separately translated strings: the command usage from
// CliBaseUsage, followed by the part on sealed packages.
QString CliUsage() {
    return CliBaseUsage() +
           QCoreApplication::translate(
               "CliArguments",
               "\n"
               "Sealed packages:\n"
               "  velmora-firmware-cli package seal DIR [--sign KEY]\n"
               "                   writes DIR/SHA256SUMS over every file of the "
               "package (sha256sum\n"
               "                   -c checks it) and, with --sign, "
               "SHA256SUMS.sig, a detached OpenPGP\n"
               "                   signature made with your key KEY\n"
               "  velmora-firmware-cli package verify DIR [--keyring FILE] "
               "[--require-sealed]\n"
               "                   checks a package without touching devices: "
               "exit 0 sealed and\n"
               "                   intact, 1 damaged, 2 no seal\n"
               "  --keyring FILE   the trusted keys a package's signature must be "
               "made with\n"
               "                   (default: VELMORA_KEYRING, else the keyrings in\n"
               "                   /etc/velmora-firmware-update/trusted-keys/)\n"
               "  --require-sealed with list, update and package verify: refuse a "
               "package that is\n"
               "                   not sealed and signed\n"
               "A package that carries SHA256SUMS is checked before list and "
               "update offer anything;\n"
               "a damaged one ends them with exit code 2.\n");
}

// Declared static near the top of the file so that CliUsage can call it before this definition.
static QString CliBaseUsage() {
    return QCoreApplication::translate(
        "CliArguments",
        "Usage: velmora-firmware-cli [--package DIR] list [--json] [--call-timeout SECONDS]\n"
        "       velmora-firmware-cli [--package DIR] update --all [--reinstall] [--allow-older]\n"
        "                            [--exclude SERIAL]... [--dry-run] [--yes] [--json]\n"
        "                            [--device-timeout SECONDS]\n"
        "       velmora-firmware-cli [--package DIR] update SERIAL... [--exclude SERIAL]...\n"
        "                            [--dry-run] [--yes] [--json] [--device-timeout SECONDS]\n"
        "       velmora-firmware-cli [--package DIR] update --resume [--dry-run] [--yes] [--json]\n"
        "                            [--device-timeout SECONDS]\n"
        "       velmora-firmware-cli history [--serial SERIAL] [--limit N] [--json]\n"
        "       velmora-firmware-cli report merge [--format csv|html|junit|json] [--output FILE]\n"
        "                            [--latest] [--host-from-folder] PATH...\n"
        "       velmora-firmware-cli --help | --version\n"
        "\n"
        "Lists and updates the firmware of the Velmora CAN interface devices attached to this\n"
        "computer from a firmware package folder: the current directory, or DIR.\n"
        "\n"
        "Commands:\n"
        "  list             every attached device as the wizard's device list shows it: name,\n"
        "                   serial, card, channel, driver, firmware, new firmware, set folder\n"
        "  update           programs the devices named by their serial numbers, or with --all\n"
        "                   every device the package offers newer firmware, as the wizard's\n"
        "                   \"Start Upgrade\" does, then restarts them; a second run finds\n"
        "                   nothing to do and touches nothing\n"
        "  history          the past runs from their saved reports, newest first: start time,\n"
        "                   outcome, package, and each device with its name, serial, firmware\n"
        "                   before and after and its result; a report that cannot be read is\n"
        "                   listed as such\n"
        "  report merge     many saved reports (files, or folders of them such as the fleet\n"
        "                   playbook's report folder) as one table: a row per host, run and\n"
        "                   device; a file that cannot be read is a row saying why. Exits 1\n"
        "                   when any row failed\n"
        "\n"
        "Options:\n"
        "  --package DIR    the firmware package folder (default: the current directory)\n"
        "  --all            update every device offered newer firmware; skip, without failing,\n"
        "                   those already up to date, offered an older version or none, or\n"
        "                   whose version cannot be read\n"
        "  --reinstall      with --all: also the devices already up to date (or unreadable)\n"
        "  --allow-older    with --all: also the devices offered an older version\n"
        "  --exclude SERIAL leave the devices with this serial number out (may be repeated)\n"
        "  --resume         update the devices that the newest interrupted run was writing or\n"
        "                   had not reached, as far as they are attached, from that run's\n"
        "                   package folder unless --package is given; exit 2 when there is\n"
        "                   nothing to resume\n"
        "  --dry-run        print what update would do, and touch nothing\n"
        "  -y, --yes        update without asking; needed when standard input is no terminal\n"
        "  --device-timeout SECONDS\n"
        "                   give a device up when its flash library sends nothing for this\n"
        "                   long (default: VELMORA_DEVICE_TIMEOUT, else 600); its state is\n"
        "                   then unknown\n"
        "  --call-timeout SECONDS\n"
        "                   give any other flash library call (identification, matching,\n"
        "                   restart) up when it sends nothing for this long (default:\n"
        "                   VELMORA_CALL_TIMEOUT, else 30)\n"
        "  --serial SERIAL  with history: only the runs of the device with this serial number\n"
        "  --limit N        with history: at most the N newest runs\n"
        "  --format FORMAT  with report merge: csv (default), html, junit or json\n"
        "  --output FILE    with report merge: write the table to FILE instead of standard\n"
        "                   output\n"
        "  --latest         with report merge: only each device's newest run\n"
        "  --host-from-folder\n"
        "                   with report merge: name each report's host by the folder it is\n"
        "                   in (the playbook's <report_dir>/<host>/)\n"
        "  --json           print the list, the plan, the run's report, the history or the\n"
        "                   error as JSON on standard output\n"
        "  -h, --help       this text\n"
        "  --version        the program's version\n"
        "\n"
        "Progress goes to standard error. Exit codes: 0 every device updated, needs a power\n"
        "cycle or was skipped (nothing to do included), 1 a device failed, did not take or was\n"
        "not programmed, 2 usage error, no device matched, nothing to resume or the update\n"
        "was not confirmed,"
        " 3 another run holds the lock.\n");
}
