// The saved report: its folder, its two files, their fields, the atomic write and a folder that
// cannot be written.
#include "QStringPrinter.h"
#include "RunReport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Builds one run with three device outcomes: one programmed and waiting for a power cycle, one
// this package has no firmware for, and one skipped as already current. Most tests start from it
// and change a field or two, so the expected texts below follow from these values.
TRunRecord SampleRun() {
    TRunRecord record;
    // A fixed offset of 3600 seconds, so the times print with "+01:00" whatever zone the test
    // machine uses.
    const QTimeZone zone(3600);
    record.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5), zone);
    record.Ended = QDateTime(QDate(2026, 12, 15), QTime(10, 31, 9), zone);
    record.Package = QStringLiteral("/srv/firmware/package");
    // The outcome is shown and not successful, and a power cycle is needed. The JSON outcome is
    // therefore "failure", and the text adds the shutdown sentence.
    record.OutcomeShown = true;
    record.Success = false;
    record.NeedsPowerCycle = true;
    record.ListRead = true;

    TDeviceRecord taken;
    taken.Name = QStringLiteral("Velmora Orbel PCIe 4xHS");
    taken.Serial = QStringLiteral("30112");
    taken.Card = 2;
    taken.Channel = 3;
    taken.Driver = QStringLiteral("qcanf");
    taken.SetFolder = QStringLiteral("pcie");
    taken.Before = QStringLiteral("2.6.250");
    // The offered version is kept both as its text and as its numbers. The JSON "numbers" come
    // from this TVersionNumber, not from the text.
    taken.Offered = {"2.7.10B", TVersionNumber{2, 7, 0x10B}};
    taken.Programmed = true;
    taken.Restarted = true;
    taken.Found = true;
    // After equals Before, so "version_changed" stays false even though the device was programmed.
    taken.After = QStringLiteral("2.6.250");
    taken.Result = TDeviceResult::AfterPowerCycle;

    // This device has no set folder, no offered version and no After, and it is not programmed.
    // Each of these comes out as null in the JSON and as "none" or "?" in the text.
    TDeviceRecord none;
    none.Name = QStringLiteral("Velmora Leaf SemiPro HS");
    none.Serial = QStringLiteral("60042");
    none.Card = 8;
    none.Channel = 11;
    none.Driver = QStringLiteral("qcanl");
    none.Before = QStringLiteral("1.9.3");
    none.NoFirmware = true;
    none.Result = TDeviceResult::NoFirmware;
    none.Remark = TPlanRemark::NoFirmwareListed;

    TDeviceRecord current;
    current.Row = 5;
    current.Name = QStringLiteral("Velmora Leaf Dune 2xHS");
    current.Serial = QStringLiteral("52001");
    current.Card = 5;
    current.Channel = 9;
    current.Driver = QStringLiteral("qcanl");
    current.Before = QStringLiteral("5.2.58");
    current.Offered = {"5.2.3A", TVersionNumber{5, 2, 0x3A}};
    current.Skip = TSkipReason::UpToDate;
    current.Found = true;
    current.After = QStringLiteral("5.2.58");
    current.Result = TDeviceResult::Skipped;

    record.Devices = {taken, none, current};
    // The second line is redrawn with carriage returns: the JSON must keep it as is, and the text
    // must show only "Writing 20%". The last line holds a non-ASCII letter to check the UTF-8
    // output.
    record.Log = {QStringLiteral("Programming card 2 from orbel_pcie_4xhs.img"),
                  QStringLiteral("\rWriting 10%\rWriting 20%\r"), QStringLiteral("Caf\u00e9 ok")};
    return record;
}

// Returns an empty array when the file cannot be opened. A missing file then fails the comparison
// with the expected bytes instead of stopping the test.
QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A trailing slash gives the same folder. An empty or relative state home falls back to
// ".local/state" under the given home.
TEST(ReportFolder, FollowsTheStateHomeOrItsDefault) {
    const struct {
        const char *StateHome;
        const char *Expected;
    } cases[] = {
        {"/var/state", "/var/state/velmora-firmware-update/runs"},
        {"/var/state/", "/var/state/velmora-firmware-update/runs"},
        {"", "/home/ana/.local/state/velmora-firmware-update/runs"},
        // Not absolute: ignored, as the base directory rules say.
        {"state", "/home/ana/.local/state/velmora-firmware-update/runs"},
    };
    for (const auto &c : cases) {
        // Names the failing case, since all the cases share one EXPECT.
        SCOPED_TRACE(c.StateHome);
        EXPECT_EQ(ReportFolder(QString::fromLatin1(c.StateHome), QStringLiteral("/home/ana")),
                  QString::fromLatin1(c.Expected));
    }
}

TEST(ReportJson, HoldsTheRunEveryDeviceAndTheWholeLog) {
    const TRunRecord record = SampleRun();
    QJsonParseError error;
    // A malformed report stops here with the parser's own message, instead of failing on every
    // empty field below.
    const QJsonDocument document = QJsonDocument::fromJson(ReportJson(record), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject root = document.object();
    EXPECT_EQ(root[QStringLiteral("format")].toObject(),
              (QJsonObject{{"name", "velmora-run-report"}, {"version", 3}}));
    EXPECT_TRUE(root[QStringLiteral("resumes")].isNull()); // it resumes no run
    EXPECT_EQ(root[QStringLiteral("started")].toString(),
              QStringLiteral("2026-12-15T10:30:05+01:00"));
    EXPECT_EQ(root[QStringLiteral("ended")].toString(),
              QStringLiteral("2026-12-15T10:31:09+01:00"));
    EXPECT_EQ(root[QStringLiteral("package")].toString(), record.Package);
    EXPECT_EQ(root[QStringLiteral("seal")].toString(), QStringLiteral("unsealed"));
    EXPECT_EQ(root[QStringLiteral("outcome")].toString(), QStringLiteral("failure"));
    EXPECT_EQ(root[QStringLiteral("status_text")].toString(), QStringLiteral("Failure!"));
    EXPECT_TRUE(root[QStringLiteral("power_cycle_required")].toBool());
    EXPECT_TRUE(root[QStringLiteral("list_read_after_run")].toBool());

    const QJsonArray devices = root[QStringLiteral("devices")].toArray();
    ASSERT_EQ(devices.size(), 3);
    const QJsonObject pcie = devices[0].toObject();
    EXPECT_EQ(pcie[QStringLiteral("name")].toString(), QStringLiteral("Velmora Orbel PCIe 4xHS"));
    EXPECT_EQ(pcie[QStringLiteral("serial")].toString(), QStringLiteral("30112"));
    EXPECT_EQ(pcie[QStringLiteral("card")].toInt(), 2);
    EXPECT_EQ(pcie[QStringLiteral("channel")].toInt(), 3);
    EXPECT_EQ(pcie[QStringLiteral("driver")].toString(), QStringLiteral("qcanf"));
    EXPECT_EQ(pcie[QStringLiteral("selected_set_folder")].toString(), QStringLiteral("pcie"));
    // Each version as the list shows it and as numbers, whichever way its text is written.
    EXPECT_EQ(pcie[QStringLiteral("firmware")].toObject(),
              (QJsonObject{{"text", "2.6.250"}, {"numbers", QJsonArray{2, 6, 250}}}));
    // The third number is 0x10B from the record, that is 256 + 11 = 267, while the text keeps
    // "10B".
    EXPECT_EQ(pcie[QStringLiteral("offered")].toObject(),
              (QJsonObject{{"text", "2.7.10B"}, {"numbers", QJsonArray{2, 7, 267}}}));
    EXPECT_EQ(pcie[QStringLiteral("after")].toObject(),
              (QJsonObject{{"text", "2.6.250"}, {"numbers", QJsonArray{2, 6, 250}}}));
    // The default of true makes a missing field fail, so this checks that the field is present and
    // false.
    EXPECT_FALSE(pcie[QStringLiteral("version_changed")].toBool(true));
    // Programmed from the "pcie" set: it awaits the check after the power cycle.
    EXPECT_TRUE(pcie[QStringLiteral("awaits_power_cycle")].toBool());
    // The device's own "after_power_cycle" is null, while the run-level "power_cycle" is an
    // object.
    EXPECT_TRUE(pcie[QStringLiteral("after_power_cycle")].isNull());
    EXPECT_TRUE(root[QStringLiteral("power_cycle")].isObject());
    EXPECT_TRUE(pcie[QStringLiteral("programmed")].toBool());
    // The default of -1 makes a missing or null field fail, instead of passing as 0.
    EXPECT_EQ(pcie[QStringLiteral("library_status")].toInt(-1), 0);
    EXPECT_TRUE(pcie[QStringLiteral("restarted")].toBool());
    EXPECT_TRUE(pcie[QStringLiteral("error")].isNull());
    EXPECT_EQ(pcie[QStringLiteral("result")].toString(), QStringLiteral("after_power_cycle"));
    EXPECT_TRUE(pcie[QStringLiteral("skip_reason")].isNull());
    EXPECT_EQ(pcie[QStringLiteral("result_text")].toString(),
              QStringLiteral("takes effect after a power cycle"));
    // The names of format 1 are gone.
    for (const char *old : {"before", "set_folder", "new_firmware"})
        EXPECT_FALSE(pcie.contains(QLatin1String(old))) << old;

    const QJsonObject none = devices[1].toObject();
    // Not programmed and nothing offered: the set folder, the offered version, the after-version
    // and the library status are all null, not empty texts or zeros.
    EXPECT_TRUE(none[QStringLiteral("selected_set_folder")].isNull());
    EXPECT_TRUE(none[QStringLiteral("offered")].isNull());
    EXPECT_TRUE(none[QStringLiteral("after")].isNull());
    EXPECT_FALSE(none[QStringLiteral("version_changed")].toBool(true));
    EXPECT_FALSE(none[QStringLiteral("programmed")].toBool());
    EXPECT_TRUE(none[QStringLiteral("library_status")].isNull());
    EXPECT_EQ(none[QStringLiteral("result")].toString(), QStringLiteral("no_firmware"));

    const QJsonObject current = devices[2].toObject();
    EXPECT_EQ(current[QStringLiteral("result")].toString(), QStringLiteral("skipped"));
    EXPECT_EQ(current[QStringLiteral("skip_reason")].toString(), QStringLiteral("up_to_date"));
    EXPECT_EQ(current[QStringLiteral("result_text")].toString(),
              QStringLiteral("already up to date"));
    EXPECT_FALSE(current[QStringLiteral("programmed")].toBool(true));

    // Every character of the log, carriage returns included.
    QStringList log;
    // Collects the log array back into a list, so it can be compared with the record's whole log,
    // carriage returns included.
    for (const QJsonValue &line : root[QStringLiteral("log")].toArray())
        log.append(line.toString());
    EXPECT_EQ(log, record.Log);
}

TEST(ReportJson, AnInterruptedRunIsAFailureWithoutStatusText) {
    TRunRecord record = SampleRun();
    // With the outcome never shown, Success is ignored: the report says "failure" and has no
    // status text.
    record.OutcomeShown = false;
    record.Success = true; // never shown, so never reported
    const QJsonObject root = QJsonDocument::fromJson(ReportJson(record)).object();
    EXPECT_EQ(root[QStringLiteral("outcome")].toString(), QStringLiteral("failure"));
    EXPECT_TRUE(root[QStringLiteral("status_text")].isNull());
}

TEST(ReportText, ShowsTheRunTheDevicesAndEachLogLineAsTheLogBoxShowsIt) {
    const QString text = QString::fromUtf8(ReportText(SampleRun()));
    // Each piece is looked for anywhere in the text, so their order is not checked. Missing values
    // show as "none", an unknown after-version shows as "?", and the redrawn log line shows only
    // as "Writing 20%".
    for (const QString &expected :
         {QStringLiteral("Started:  2026-12-15T10:30:05+01:00\n"),
          QStringLiteral("Package:  /srv/firmware/package\n"),
          QStringLiteral("Outcome:  Failure! A complete shutdown of the computer is required.\n"),
          QStringLiteral("  Velmora Orbel PCIe 4xHS, serial 30112: 2.6.250 \u2192 2.6.250, takes "
                         "effect after a power cycle\n"),
          QStringLiteral("    card 2, channel 3, driver qcanf, set folder pcie, offered 2.7.10B, "
                         "library status 0\n"),
          QStringLiteral("    card 8, channel 11, driver qcanl, set folder none, offered none, "
                         "library status none (not programmed)\n"),
          QStringLiteral("  Velmora Leaf SemiPro HS, serial 60042: 1.9.3 \u2192 ?, no firmware "
                         "in this package (planned: no firmware listed)\n"),
          QStringLiteral(
              "Log:\nProgramming card 2 from orbel_pcie_4xhs.img\nWriting 20%\nCaf\u00e9 "
              "ok\n")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n--- in ---\n"
                                             << text.toStdString();
}

TEST(ReportJson, AVersionThatChangedSaysSo) {
    TRunRecord record = SampleRun();
    record.Devices[0].After = QStringLiteral("2.7.267");
    record.Devices[0].Result = TDeviceResult::Updated;
    const QJsonObject root = QJsonDocument::fromJson(ReportJson(record)).object();
    const QJsonArray devices = root[QStringLiteral("devices")].toArray();
    EXPECT_TRUE(devices[0].toObject()[QStringLiteral("version_changed")].toBool());
    EXPECT_FALSE(devices[2].toObject()[QStringLiteral("version_changed")].toBool(true));
}

// A line up to the limit is kept whole in both files; a longer one is kept that far, with a mark
// of what was not kept, and the line after it stays a line of its own.
TEST(ReportFiles, KeepALogLineUpToTheLimitAndMarkTheCut) {
    // A line of exactly ReportLineLimit characters must stay whole. `longer` goes three characters
    // past the limit, so its mark says 3.
    const QString longest(ReportLineLimit, QLatin1Char('x'));
    const QString longer = longest + QStringLiteral("yyy");
    TRunRecord record = SampleRun();
    record.Log = {longest, longer, QStringLiteral("next")};
    const QString cut = longest + QStringLiteral(" … 3 more characters of this line were not kept");
    const QJsonArray log =
        QJsonDocument::fromJson(ReportJson(record)).object()[QStringLiteral("log")].toArray();
    ASSERT_EQ(log.size(), 3);
    // A comparison with == keeps a failure from printing lines of ReportLineLimit characters,
    // which EXPECT_EQ would print in full.
    EXPECT_TRUE(log[0].toString() == longest);
    EXPECT_TRUE(log[1].toString() == cut);
    EXPECT_EQ(log[2].toString(), QStringLiteral("next"));
    const QString text = QString::fromUtf8(ReportText(record));
    // endsWith checks both files' rule at once: the cut line is followed by "next" as a line of
    // its own, and nothing comes after it.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Log:\n") + longest + u'\n' + cut + u'\n' +
                              QStringLiteral("next\n")));
}

// A device name or a library line with control characters: escaped in the text report, where a
// terminal would act on them; exact in the JSON. A line redrawn with carriage returns shows its
// last state.
TEST(ReportText, ShowsControlCharactersEscapedAndTheJsonKeepsThem) {
    TRunRecord record = SampleRun();
    // The name holds escape sequences, a BEL, a tab and a carriage return. The text must show each
    // as a backslash escape, with the hexadecimal in capitals, as in "\x1B".
    const QString name = QStringLiteral("Evil\x1b]0;owned\x07\x1b[2J\tname\r");
    record.Devices[0].Name = name;
    record.Package = QStringLiteral("/srv/fw\x1b[1m");
    // The line ends in 0x9B, a C1 control character, and is redrawn by a carriage return. The text
    // shows only "done" followed by the escaped 0x9B.
    record.Log.append(QStringLiteral("\x1b[31mred\x1b[0m\rdone\x9b"));
    const QString text = QString::fromUtf8(ReportText(record));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "  Evil\\x1B]0;owned\\x07\\x1B[2J\\tname\\r, serial 30112: 2.6.250 \u2192 2.6.250,")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Package:  /srv/fw\\x1B[1m\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\ndone\\x9B\n")));
    // Scans every character of the text. Apart from line feeds, none may be below 0x20 or fall in
    // 0x7F to 0x9F.
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        const bool control = (unit < 0x20 && unit != u'\n') || (unit >= 0x7F && unit <= 0x9F);
        EXPECT_FALSE(control) << "control character " << int(unit);
    }
    // The JSON keeps the name and the log line unchanged, control characters and all.
    const QJsonObject root = QJsonDocument::fromJson(ReportJson(record)).object();
    EXPECT_EQ(
        root[QStringLiteral("devices")].toArray()[0].toObject()[QStringLiteral("name")].toString(),
        name);
    EXPECT_EQ(root[QStringLiteral("log")].toArray().last().toString(), record.Log.last());
}

TEST(ReportFiles, AreWrittenWholeUnderTheStartTimeAndNeverOverwritten) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString folder = state.filePath(QStringLiteral("velmora-firmware-update/runs"));
    const TRunRecord record = SampleRun();
    // The expected name uses the start time converted to local time, so it matches on any
    // machine's zone.
    const QString base =
        record.Started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));

    TReportFiles first;
    // An empty string means success; any other value is the error message.
    ASSERT_EQ(PrepareReportFiles(folder, record.Started, first), QString());
    EXPECT_EQ(first.Json, QDir(folder).filePath(base + QStringLiteral(".json")));
    EXPECT_EQ(first.Text, QDir(folder).filePath(base + QStringLiteral(".txt")));
    ASSERT_EQ(WriteRunReport(record, first), QString());
    EXPECT_EQ(ReadAll(first.Json), ReportJson(record));
    EXPECT_EQ(ReadAll(first.Text), ReportText(record));

    // A second run within the same second keeps the first report.
    TReportFiles second;
    // The start time is the same, so the first names are taken and this run gets the "_2" suffix.
    ASSERT_EQ(PrepareReportFiles(folder, record.Started, second), QString());
    EXPECT_EQ(second.Json, QDir(folder).filePath(base + QStringLiteral("_2.json")));
    ASSERT_EQ(WriteRunReport(record, second), QString());
    // Nothing but the four files: no temporary file stays behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{base + QStringLiteral(".json"), base + QStringLiteral(".txt"),
                           base + QStringLiteral("_2.json"), base + QStringLiteral("_2.txt")}));
}

// A name taken by a link that leads nowhere, or by a pipe, is passed over: what was planted
// stays as it was, and the report gets the next name.
TEST(ReportFiles, APlantedLinkOrPipeIsNeverReplaced) {
    // Runs twice: once with a symbolic link that leads nowhere at the text file's name, and once
    // with a named pipe there.
    for (const bool pipe : {false, true}) {
        QTemporaryDir state;
        ASSERT_TRUE(state.isValid());
        const QDateTime started = SampleRun().Started;
        const QString base = ReportBaseName(started);
        const QString planted = state.filePath(base + QStringLiteral(".txt"));
        if (pipe)
            ASSERT_EQ(::mkfifo(QFile::encodeName(planted).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link(state.filePath(QStringLiteral("nowhere")), planted));
        TReportFiles files;
        ASSERT_EQ(PrepareReportFiles(state.path(), started, files), QString());
        // The occupied name is passed over for the next one, "_2".
        EXPECT_EQ(files.Text, state.filePath(base + QStringLiteral("_2.txt"))) << pipe;
        ASSERT_EQ(WriteRunReport(SampleRun(), files), QString());
        const QFileInfo kept(planted);
        // The link is still a link. In the pipe case the check only shows that no link took its
        // place.
        EXPECT_EQ(kept.isSymLink(), !pipe);
        // Writing through the link would have created "nowhere", so its absence shows the link was
        // not followed.
        EXPECT_FALSE(QFileInfo::exists(state.filePath(QStringLiteral("nowhere"))));
    }
}

TEST(ReportFiles, AreBothOrNeither) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    // The text file's place is taken by a folder: the JSON, written first, goes again.
    const TReportFiles files{state.filePath(QStringLiteral("run.json")),
                             state.filePath(QStringLiteral("run.txt"))};
    // A folder named run.txt makes the text file impossible to write, after the JSON has already
    // been written.
    ASSERT_TRUE(QDir(state.path()).mkdir(QStringLiteral("run.txt")));
    EXPECT_NE(WriteRunReport(SampleRun(), files), QString());
    // The JSON written first must be gone again.
    EXPECT_FALSE(QFile::exists(files.Json));
    // No file is left at all, not even a temporary one.
    EXPECT_EQ(QDir(state.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(ReportFiles, AnExistingReportIsReplacedWholeOrKept) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const TReportFiles files{state.filePath(QStringLiteral("run.json")),
                             state.filePath(QStringLiteral("run.txt"))};
    // The files exist now, so the second write must replace them: the JSON read back is the one
    // without devices.
    ASSERT_EQ(WriteRunReport(SampleRun(), files), QString());
    TRunRecord other = SampleRun();
    other.Devices.clear();
    ASSERT_EQ(WriteRunReport(other, files), QString());
    EXPECT_EQ(ReadAll(files.Json), ReportJson(other));
}

TEST(ReportFiles, AStateFolderThatCannotBeMadeIsOneClearError) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    // A plain file where the state folder should be: not even root can make folders under it.
    const QString blocked = state.filePath(QStringLiteral("state"));
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString folder = blocked + QStringLiteral("/velmora-firmware-update/runs");
    TReportFiles files;
    const QString error = PrepareReportFiles(folder, SampleRun().Started, files);
    // The error names the full folder and, in brackets, the system's reason.
    EXPECT_EQ(error, QStringLiteral("the folder %1 cannot be made (Not a directory)").arg(folder));
    // On failure the file paths are left empty.
    EXPECT_TRUE(files.Json.isEmpty());
}

// A folder this user may not write in: its own reason, never "No such file or directory". Root
// may write anywhere, so there the folder is asked for by a plain user in a child process.
TEST(ReportFiles, AStateFolderAUserMayNotMakeSaysPermissionDenied) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString closed = state.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkpath(closed));
    // Read and execute only, with no write, for the owner and for others. Creating anything under
    // "closed" then fails for any user but root.
    QFile::setPermissions(closed,
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // Adds execute for others on the temporary folder, so the unprivileged child can reach
    // "closed" through it.
    QFile::setPermissions(state.path(), QFile::permissions(state.path()) | QFile::ExeOther);
    const QString folder = closed + QStringLiteral("/velmora-firmware-update/runs");
    int channel[2];
    // The child sends its error text back through this pipe.
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    // In the child, the process drops to the nobody user only when it runs as root. Exit code 100
    // means dropping failed.
    if (child == 0) {
        ::close(channel[0]);
        constexpr uid_t Nobody = 65534;
        // The groups are set first and the user last: after setuid the process could no longer
        // change its groups.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0))
            ::_exit(100);
        TReportFiles files;
        const QByteArray error = PrepareReportFiles(folder, SampleRun().Started, files).toUtf8();
        ::_exit(::write(channel[1], error.constData(), size_t(error.size())) == error.size() ? 0
                                                                                             : 101);
    }
    ::close(channel[1]);
    QByteArray said;
    char buffer[512];
    // Reads until end of file, which comes only once every write end is closed. The parent closed
    // its own write end just above, or this loop would never end.
    for (ssize_t got = 0; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any exit other than 0 fails the test before the message is compared: 100, 101 or a crash.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(QString::fromUtf8(said),
              QStringLiteral("the folder %1 cannot be made (Permission denied)").arg(folder));
}

TEST(SaveLogText, KeepsEveryCharacterOneLineEach) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("log.txt"));
    // "a\rb" keeps its carriage return, the empty string stays a line, and "é" is written in UTF-8
    // as C3 A9. Each line ends with a line feed.
    ASSERT_EQ(SaveLogText({QStringLiteral("a\rb"), QString(), QStringLiteral("Caf\u00e9")}, path),
              QString());
    EXPECT_EQ(ReadAll(path), QByteArray("a\rb\n\nCaf\xC3\xA9\n"));
    // An empty list leaves an empty file, which replaces the earlier content.
    ASSERT_EQ(SaveLogText({}, path), QString());
    EXPECT_EQ(ReadAll(path), QByteArray());
    // A path whose folder does not exist gives an error message.
    EXPECT_NE(
        SaveLogText({QStringLiteral("x")}, folder.filePath(QStringLiteral("no/such/log.txt"))),
        QString());
}

// A reinstall of the version a device runs says so, as the plan said it; a skipped device's
// reason says it already.
TEST(ReportText, KeepsThePlansRemark) {
    TRunRecord record = SampleRun();
    TDeviceRecord &same = record.Devices[0];
    // The numbers 2, 6, 250 equal those of the version the device runs. With the SameVersion
    // remark, the text adds "(planned: same version)" after "updated".
    same.Offered = {"2.6.FA", TVersionNumber{2, 6, 250}};
    same.Remark = TPlanRemark::SameVersion;
    same.After = same.Before;
    same.Result = TDeviceResult::Updated;
    const QString text = QString::fromUtf8(ReportText(record));
    EXPECT_TRUE(text.contains(QStringLiteral("  Velmora Orbel PCIe 4xHS, serial 30112: 2.6.250 "
                                             "\u2192 2.6.250, updated (planned: same version)\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(", already up to date\n"))) << text.toStdString();
}

TEST(ReportJson, NamesTheSealThatWasChecked) {
    TRunRecord record = SampleRun();
    const QString digest(64, u'c');
    // The fields, in order, are a flag, the digest, the number of files, the signer's fingerprint
    // and the signer. The JSON then gives an object in place of "unsealed".
    record.Seal = {true, digest, 20, QStringLiteral("0723FE80"), QStringLiteral("Lab <l@x>")};
    const QJsonObject seal =
        QJsonDocument::fromJson(ReportJson(record)).object()[QStringLiteral("seal")].toObject();
    EXPECT_EQ(seal, (QJsonObject{{"digest", digest},
                                 {"files", 20},
                                 {"signer_fingerprint", "0723FE80"},
                                 {"signer", "Lab <l@x>"}}));
    // The text line shows the digest, the file count and the fingerprint. The signer is not
    // checked there.
    EXPECT_TRUE(
        QString::fromUtf8(ReportText(record))
            .contains(QStringLiteral("Seal:     SHA256SUMS %1, 20 files, signed by 0723FE80")
                          .arg(digest)));
    // With the fingerprint and signer cleared, "signer_fingerprint" becomes null instead of an
    // empty string.
    record.Seal.Fingerprint.clear();
    record.Seal.Signer.clear();
    EXPECT_TRUE(QJsonDocument::fromJson(ReportJson(record))
                    .object()[QStringLiteral("seal")][QStringLiteral("signer_fingerprint")]
                    .isNull());
}
