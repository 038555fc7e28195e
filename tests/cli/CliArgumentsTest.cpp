// The command line as a table: what each good one means, and which bad ones are refused with
// which reason.
#include "CliArguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using TCommand = TCliArguments::TCommand;

// Splits on single spaces and drops empty pieces. So "" gives an empty list, and no argument can
// contain a space.
QStringList Split(const std::string &line) {
    return QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The expected reading of a good line. Package is empty when --package is not given.
struct TGood {
    std::string Line;
    TCommand Command;
    std::string Package;
    bool Json;
    bool All;
    std::vector<int32_t> Serials;
    bool Yes;
};

// Lets the test framework name a failing case by its command line.
std::ostream &operator<<(std::ostream &out, const TGood &good) {
    return out << '"' << good.Line << '"';
}

// The order of options and command is free in these rows. Repeated serial numbers are kept once,
// in first order: "10231 20417 10231" gives {10231, 20417}. After "--", "-5" is read as a serial,
// not an option.
const TGood Goods[] = {
    {"list", TCommand::List, "", false, false, {}, false},
    {"list --json", TCommand::List, "", true, false, {}, false},
    {"--json list", TCommand::List, "", true, false, {}, false},
    {"--package /opt/fw list", TCommand::List, "/opt/fw", false, false, {}, false},
    {"list --package=/opt/fw --json", TCommand::List, "/opt/fw", true, false, {}, false},
    {"update --all", TCommand::Update, "", false, true, {}, false},
    {"update --all --yes --json", TCommand::Update, "", true, true, {}, true},
    {"update -y 10231", TCommand::Update, "", false, false, {10231}, true},
    {"update 10231 20417 10231", TCommand::Update, "", false, false, {10231, 20417}, false},
    // A serial number with its top bit set shows with a minus sign, and is no option.
    {"update -2147483648 --yes", TCommand::Update, "", false, false, {-2147483648}, true},
    {"update -- -5 7", TCommand::Update, "", false, false, {-5, 7}, false},
    {"--package dir update --all --yes", TCommand::Update, "dir", false, true, {}, true},
    // --help and --version answer whatever else is given, even a bad rest.
    {"--help", TCommand::Help, "", false, false, {}, false},
    {"-h", TCommand::Help, "", false, false, {}, false},
    {"update --all --help", TCommand::Help, "", false, true, {}, false},
    {"list nonsense --help", TCommand::Help, "", false, false, {}, false},
    {"--version", TCommand::Version, "", false, false, {}, false},
    {"list --version", TCommand::Version, "", false, false, {}, false},
};

class CliArgumentsGood : public testing::TestWithParam<TGood> {};

// For --help and --version only the command is checked, since their other fields are not part of
// the promise.
TEST_P(CliArgumentsGood, AreRead) {
    const TGood &good = GetParam();
    const TCliParseResult result = ParseCliArguments(Split(good.Line));
    ASSERT_TRUE(result.Arguments) << good.Line << ": " << result.Error.toStdString();
    EXPECT_TRUE(result.Error.isEmpty());
    const TCliArguments &a = *result.Arguments;
    EXPECT_EQ(a.Command, good.Command) << good.Line;
    if (good.Command == TCommand::Help || good.Command == TCommand::Version)
        return;
    EXPECT_EQ(a.Package.toStdString(), good.Package) << good.Line;
    EXPECT_EQ(a.Json, good.Json) << good.Line;
    EXPECT_EQ(a.All, good.All) << good.Line;
    EXPECT_EQ(a.Serials, good.Serials) << good.Line;
    EXPECT_EQ(a.Yes, good.Yes) << good.Line;
}

INSTANTIATE_TEST_SUITE_P(Table, CliArgumentsGood, testing::ValuesIn(Goods));

struct TBad {
    std::string Line;
    // A part of the reason, which names what was wrong.
    std::string Reason;
};

std::ostream &operator<<(std::ostream &out, const TBad &bad) {
    return out << '"' << bad.Line << '"';
}

// Serials must fit int32_t. 2147483648 is refused as a serial, and -2147483649 falls back to being
// read as an unknown option.
const TBad Bads[] = {
    {"", "no command given"},
    {"--json", "no command given"},
    {"remove 10231", "unknown command remove"},
    {"List", "unknown command List"},
    {"list --frobnicate", "unknown option --frobnicate"},
    {"list -x", "unknown option -x"},
    {"list 10231", "list takes no devices: 10231"},
    {"list --all", "--all belongs to update"},
    {"list --yes", "--yes belongs to update"},
    {"update", "update needs --all, --resume or the serial numbers"},
    {"update --yes --json", "update needs --all, --resume or the serial numbers"},
    {"update --resume 10231", "update --resume takes no --all, serial numbers"},
    {"update --resume --all", "update --resume takes no --all, serial numbers"},
    {"update --resume --exclude 10231", "update --resume takes no --all, serial numbers"},
    {"list --resume", "--resume belongs to update, not to list"},
    {"history --resume", "--resume belongs to update, not to history"},
    {"update --resum", "unknown option --resum; did you mean --resume?"},
    {"update --all 10231", "either --all or serial numbers"},
    {"update 12ab", "12ab is not a serial number"},
    {"update 0x10", "0x10 is not a serial number"},
    {"update 2147483648", "2147483648 is not a serial number"},
    {"update -2147483649", "unknown option -2147483649"},
    {"update --all --package", "--package needs a folder"},
    {"list --dry-run", "--dry-run belongs to update"},
    {"list --exclude 5", "--exclude belongs to update"},
    {"list --reinstall", "--reinstall belongs to update"},
    {"update --all --exclude", "--exclude needs a serial number"},
    {"update --all --exclude=", "--exclude needs a serial number"},
    {"update --all --exclude abc", "--exclude abc: not a serial number"},
    {"update --all --exclude=0x10", "--exclude 0x10: not a serial number"},
    {"update 10231 --reinstall", "--reinstall belongs to --all"},
    {"update 10231 --allow-older", "--allow-older belongs to --all"},
    {"update --all --allow-olders", "unknown option --allow-olders"},
    {"update --all --package=", "--package needs a folder"},
    {"--package a --package b list", "--package is given twice"},
    {"history 10231", "history takes no devices: 10231"},
    {"history --all", "--all belongs to update, not to history"},
    {"history --package /opt/fw", "--package belongs to list and update"},
    {"history --serial", "--serial needs a serial number"},
    {"history --serial 0x10", "--serial 0x10: not a serial number"},
    {"history --limit 0", "--limit 0: not a number of runs"},
    {"history --limit -3", "--limit -3: not a number of runs"},
    {"history --limit 1e3", "--limit 1e3: not a number of runs"},
    {"history --limit 99999999999", "--limit 99999999999: not a number of runs"},
    {"list --serial 10231", "--serial belongs to history, not to list"},
    {"update --all --limit 2", "--limit belongs to history, not to update"},
    {"history --serail 5", "unknown option --serail; did you mean --serial?"},
    {"report", "report needs merge"},
    {"report mix a.json", "unknown report command mix (merge)"},
    {"report merge", "report merge needs the reports or folders to merge"},
    {"report merge --format xml a.json", "--format xml: not csv, html, junit or json"},
    {"report merge a.json --format", "--format needs csv, html, junit or json"},
    {"report merge --output= a.json", "--output needs a file"},
    {"report merge --json a.json", "report merge writes JSON with --format json, not --json"},
    {"report merge --all a.json", "--all belongs to update, not to report merge"},
    {"report merge --limit 3 a.json", "--limit belongs to history, not to report merge"},
    {"report merge --package /fw a.json", "--package belongs to list and update"},
    {"history --latest", "--latest belongs to report merge, not to history"},
    {"update --all --format csv", "--format belongs to report merge, not to update"},
};

class CliArgumentsBad : public testing::TestWithParam<TBad> {};

// The reason need only appear somewhere in the error text.
TEST_P(CliArgumentsBad, AreRefusedWithTheReason) {
    const TBad &bad = GetParam();
    const TCliParseResult result = ParseCliArguments(Split(bad.Line));
    EXPECT_FALSE(result.Arguments) << bad.Line;
    EXPECT_NE(result.Error.toStdString().find(bad.Reason), std::string::npos)
        << bad.Line << ": " << result.Error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, CliArgumentsBad, testing::ValuesIn(Bads));

// What history keeps of the runs.
struct THistoryOptions {
    std::string Line;
    std::optional<int32_t> Serial;
    std::optional<int> Limit;
    bool Json;
};

std::ostream &operator<<(std::ostream &out, const THistoryOptions &c) {
    return out << '"' << c.Line << '"';
}

// The "=" form takes a negative serial number. Limit stays empty when not given.
const THistoryOptions HistoryOptions[] = {
    {"history", std::nullopt, std::nullopt, false},
    {"history --json", std::nullopt, std::nullopt, true},
    {"--serial 10231 history", 10231, std::nullopt, false},
    {"history --serial=-5 --limit=3 --json", -5, 3, true},
    {"history --limit 1", std::nullopt, 1, false},
};

class CliHistoryOptions : public testing::TestWithParam<THistoryOptions> {};

TEST_P(CliHistoryOptions, AreRead) {
    const THistoryOptions &c = GetParam();
    const TCliParseResult result = ParseCliArguments(Split(c.Line));
    ASSERT_TRUE(result.Arguments) << c.Line << ": " << result.Error.toStdString();
    EXPECT_EQ(result.Arguments->Command, TCommand::History) << c.Line;
    EXPECT_EQ(result.Arguments->HistorySerial, c.Serial) << c.Line;
    EXPECT_EQ(result.Arguments->Limit, c.Limit) << c.Line;
    EXPECT_EQ(result.Arguments->Json, c.Json) << c.Line;
}

INSTANTIATE_TEST_SUITE_P(Table, CliHistoryOptions, testing::ValuesIn(HistoryOptions));

struct TMergeOptions {
    std::string Line;
    QStringList Reports;
    const char *Format;
    const char *Output;
    bool Latest;
    bool HostFromFolder;
};

std::ostream &operator<<(std::ostream &out, const TMergeOptions &c) {
    return out << '"' << c.Line << '"';
}

// Without --format the format is "csv", and without --output the output is empty. Reports keep the
// order given.
const TMergeOptions MergeOptions[] = {
    {"report merge a.json", {"a.json"}, "csv", "", false, false},
    {"report merge --format html --output f.html reports",
     {"reports"},
     "html",
     "f.html",
     false,
     false},
    {"--latest report merge a b --host-from-folder --format=junit",
     {"a", "b"},
     "junit",
     "",
     true,
     true},
    // A report whose name looks like an option, after "--".
    {"report merge --format json -- --odd.json", {"--odd.json"}, "json", "", false, false},
};

class CliMergeOptions : public testing::TestWithParam<TMergeOptions> {};

// Compares every merge field against the row, with Format and Output as Latin-1 text.
TEST_P(CliMergeOptions, AreRead) {
    const TMergeOptions &c = GetParam();
    const TCliParseResult result = ParseCliArguments(Split(c.Line));
    ASSERT_TRUE(result.Arguments) << c.Line << ": " << result.Error.toStdString();
    EXPECT_EQ(result.Arguments->Command, TCommand::ReportMerge);
    EXPECT_EQ(result.Arguments->Reports, c.Reports);
    EXPECT_EQ(result.Arguments->Format, QLatin1String(c.Format));
    EXPECT_EQ(result.Arguments->Output, QLatin1String(c.Output));
    EXPECT_EQ(result.Arguments->Latest, c.Latest);
    EXPECT_EQ(result.Arguments->HostFromFolder, c.HostFromFolder);
}

INSTANTIATE_TEST_SUITE_P(Table, CliMergeOptions, testing::ValuesIn(MergeOptions));

// The options that shape an update.
struct TUpdateOptions {
    std::string Line;
    bool Reinstall;
    bool AllowOlder;
    std::vector<int32_t> Exclude;
    bool DryRun;
};

std::ostream &operator<<(std::ostream &out, const TUpdateOptions &c) {
    return out << '"' << c.Line << '"';
}

// Repeated --exclude values are kept once, in first order. Both the spaced form and the "=" form
// are accepted.
const TUpdateOptions UpdateOptions[] = {
    {"update --all", false, false, {}, false},
    {"update --all --reinstall --allow-older", true, true, {}, false},
    {"update --all --exclude 10231 --exclude=20417 --exclude 10231",
     false,
     false,
     {10231, 20417},
     false},
    // A value is taken as it stands, also one that looks like an option.
    {"update --all --exclude -5", false, false, {-5}, false},
    {"update --exclude 7 10231 --dry-run", false, false, {7}, true},
    {"--dry-run --json update --all", false, false, {}, true},
};

class CliArgumentsUpdateOptions : public testing::TestWithParam<TUpdateOptions> {};

// Only the update options are checked here. The devices chosen are covered by the good lines
// above.
TEST_P(CliArgumentsUpdateOptions, AreRead) {
    const TUpdateOptions &c = GetParam();
    const TCliParseResult result = ParseCliArguments(Split(c.Line));
    ASSERT_TRUE(result.Arguments) << c.Line << ": " << result.Error.toStdString();
    EXPECT_EQ(result.Arguments->Reinstall, c.Reinstall);
    EXPECT_EQ(result.Arguments->AllowOlder, c.AllowOlder);
    EXPECT_EQ(result.Arguments->Exclude, c.Exclude);
    EXPECT_EQ(result.Arguments->DryRun, c.DryRun);
}

INSTANTIATE_TEST_SUITE_P(Table, CliArgumentsUpdateOptions, testing::ValuesIn(UpdateOptions));

// A misspelt option is answered with the one it most likely meant: the only one it begins, or
// the only one within two slips; none where no option is that near, or two are.
struct TMisspelt {
    std::string Line;
    std::string Error;
};

std::ostream &operator<<(std::ostream &out, const TMisspelt &misspelt) {
    return out << '"' << misspelt.Line << '"';
}

// For "--dev=5", the suggestion looks at what comes before "=", while the message quotes the whole
// word.
const TMisspelt Misspelts[] = {
    {"update --al", "unknown option --al; did you mean --all?"},
    {"update --all --allow-olders", "unknown option --allow-olders; did you mean --allow-older?"},
    {"update --all --dev=5", "unknown option --dev=5; did you mean --device-timeout?"},
    {"list --jsno", "unknown option --jsno; did you mean --json?"},
    {"update --all --exlcude 5", "unknown option --exlcude; did you mean --exclude?"},
    {"update --all --yse", "unknown option --yse; did you mean --yes?"},
    {"list --frobnicate", "unknown option --frobnicate"},
    {"list --x", "unknown option --x"},
    {"list -x", "unknown option -x"},
};

class CliArgumentsMisspelt : public testing::TestWithParam<TMisspelt> {};

// The whole error is compared, so the suggestion's wording is fixed here.
TEST_P(CliArgumentsMisspelt, SuggestTheNearestOption) {
    const TMisspelt &misspelt = GetParam();
    const TCliParseResult result = ParseCliArguments(Split(misspelt.Line));
    EXPECT_FALSE(result.Arguments);
    EXPECT_EQ(result.Error.toStdString(), misspelt.Error);
}

INSTANTIATE_TEST_SUITE_P(Table, CliArgumentsMisspelt, testing::ValuesIn(Misspelts));

// JSON is asked for wherever --json stands before "--", also on a command line that is refused.
TEST(CliArguments, AsksForJsonBeforeTheEndOfTheOptions) {
    // Only the exact word counts, and only before "--". "--jsonx" and a --json after "--" do not
    // ask for JSON.
    EXPECT_TRUE(AsksForJson(Split("update --al --json")));
    EXPECT_TRUE(AsksForJson(Split("--json")));
    EXPECT_FALSE(AsksForJson(Split("update --all")));
    EXPECT_FALSE(AsksForJson(Split("update -- --json")));
    EXPECT_FALSE(AsksForJson(Split("update --jsonx")));
}

// Checks each command and option word by substring only.
TEST(CliUsage, NamesEveryCommandAndOption) {
    const QString usage = CliUsage();
    for (const char *word :
         {"list", "update", "--package", "--all", "--yes", "--json", "--help", "--version",
          "SERIAL", "--reinstall", "--allow-older", "--exclude", "--dry-run", "report merge",
          "--format", "--output", "--latest", "--host-from-folder"})
        EXPECT_TRUE(usage.contains(QLatin1String(word))) << word;
}

// The seal's commands and options, and where they do not belong.
TEST(CliArguments, ReadsThePackageCommands) {
    using TAction = TCliArguments::TPackageAction;
    // Key and Keyring are empty when not given. --keyring may stand before the command.
    const struct {
        const char *Line;
        TAction Action;
        const char *Dir;
        const char *Key;
        const char *Keyring;
        bool Required;
    } goods[] = {
        {"package seal /srv/fw", TAction::Seal, "/srv/fw", "", "", false},
        {"package seal pkg --sign lead@example.org", TAction::Seal, "pkg", "lead@example.org", "",
         false},
        {"package verify pkg", TAction::Verify, "pkg", "", "", false},
        {"--keyring=k.gpg package verify pkg --require-sealed --json", TAction::Verify, "pkg", "",
         "k.gpg", true},
    };
    for (const auto &good : goods) {
        const TCliParseResult parsed = ParseCliArguments(Split(good.Line));
        ASSERT_TRUE(parsed.Arguments) << good.Line << ": " << parsed.Error.toStdString();
        EXPECT_EQ(parsed.Arguments->Command, TCommand::Package) << good.Line;
        EXPECT_EQ(parsed.Arguments->PackageAction, good.Action) << good.Line;
        EXPECT_EQ(parsed.Arguments->PackageDir.toStdString(), good.Dir) << good.Line;
        EXPECT_EQ(parsed.Arguments->SignKey.toStdString(), good.Key) << good.Line;
        EXPECT_EQ(parsed.Arguments->Keyring.toStdString(), good.Keyring) << good.Line;
        EXPECT_EQ(parsed.Arguments->RequireSealed, good.Required) << good.Line;
    }
    // list also accepts --require-sealed and --keyring.
    const TCliParseResult list = ParseCliArguments(Split("list --require-sealed --keyring k"));
    ASSERT_TRUE(list.Arguments);
    EXPECT_TRUE(list.Arguments->RequireSealed);
    EXPECT_EQ(list.Arguments->Keyring.toStdString(), "k");

    // Reasons are matched as substrings, as in the table of bad lines.
    const TBad bads[] = {
        {"package", "package needs seal DIR or verify DIR"},
        {"package open pkg", "unknown package command open"},
        {"package seal", "package seal needs a folder"},
        {"package verify a b", "package verify takes one folder: b"},
        {"package seal pkg --all", "--all belongs to update, not to package"},
        {"package seal pkg --require-sealed", "--require-sealed belongs to package verify"},
        {"package verify pkg --sign k", "--sign belongs to package seal"},
        {"package seal pkg --sign", "--sign needs a key"},
        {"--package pkg package verify pkg", "not as --package"},
        {"update --all --sign k", "--sign belongs to package seal, not to update"},
        {"list --keyring", "--keyring needs a file"},
        {"history --require-sealed", "--require-sealed belongs to list, update and package verify"},
    };
    for (const TBad &bad : bads) {
        const TCliParseResult parsed = ParseCliArguments(Split(bad.Line));
        EXPECT_FALSE(parsed.Arguments) << bad.Line;
        EXPECT_TRUE(parsed.Error.contains(QString::fromStdString(bad.Reason)))
            << bad.Line << ": " << parsed.Error.toStdString();
    }
    for (const char *word :
         {"package seal", "package verify", "--sign", "--keyring", "--require-sealed"})
        EXPECT_TRUE(CliUsage().contains(QLatin1String(word))) << word;
}

} // namespace

// The run to resume names the devices: --resume goes with the options of how to run, not with
// those that choose devices.
TEST(CliArguments, ResumeIsReadWithTheOptionsOfHowToRun) {
    // --resume combines with --dry-run, --json, --yes, --package and --device-timeout. It leaves
    // All false and the serial list empty.
    for (const char *line : {"update --resume", "update --resume --dry-run --json",
                             "--package /opt/fw update --yes --resume --device-timeout 5"}) {
        const TCliParseResult result = ParseCliArguments(Split(line));
        ASSERT_TRUE(result.Arguments) << line << ": " << result.Error.toStdString();
        EXPECT_EQ(result.Arguments->Command, TCommand::Update) << line;
        EXPECT_TRUE(result.Arguments->Resume) << line;
        EXPECT_FALSE(result.Arguments->All) << line;
        EXPECT_TRUE(result.Arguments->Serials.empty()) << line;
    }
    // Resume is false unless --resume is given.
    EXPECT_FALSE(ParseCliArguments(Split("update --all")).Arguments->Resume);
}
