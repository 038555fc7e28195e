// The run's journal: what it keeps, and what a later start makes of one whose process is gone.
#include "RunJournal.h"
#include "QStringPrinter.h"
#include "TPlantedFifo.h"
#include "Verification.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TDeviceRecord Device(const char *name, const char *serial, int32_t card) {
    TDeviceRecord device;
    device.Row = card;
    device.Name = QString::fromLatin1(name);
    device.Serial = QString::fromLatin1(serial);
    device.Card = card;
    device.Driver = QStringLiteral("qcany");
    device.Before = QStringLiteral("3.4.12");
    device.Offered = {"3.5.1F", TVersionNumber{3, 5, 31}};
    device.SetFolder = QStringLiteral("currentdir");
    return device;
}

// A run that programmed its first device and was in the second's programming call.
TRunRecord TwoDevices() {
    TRunRecord record;
    record.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5));
    record.Package = QStringLiteral("/srv/package");
    record.Devices = {Device("Velmora Orbel USB HS", "10231", 0),
                      Device("Velmora Orbel Pro 2xHS", "20417", 1)};
    record.Devices[0].Programmed = true;
    record.Devices[0].Restarted = false;
    return record;
}

// A process that has ended: a child, already reaped.
TJournalProcess GoneProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    TJournalProcess gone = ThisProcess();
    gone.Id = child;
    gone.StartTicks = 12345;
    return gone;
}

void Write(const QString &path, const QByteArray &content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

TEST(RunJournal, KeepsWhatTheRunDidAndWhichDeviceIsBeingWritten) {
    const TRunRecord record = TwoDevices();
    const TJournalProcess self = ThisProcess();
    EXPECT_GT(self.StartTicks, 0);
    EXPECT_TRUE(IsRunning(self));
    EXPECT_FALSE(IsRunning(GoneProcess()));
    EXPECT_FALSE(IsRunning({self.Id, self.StartTicks + 1, {}, {}})); // the id, taken anew
    EXPECT_FALSE(self.Machine.isEmpty());
    EXPECT_FALSE(self.Boot.isEmpty());
    // Two runs with the same process id (in two PID namespaces) have journals of their own.
    EXPECT_NE(JournalPath(QStringLiteral("/state"), self),
              JournalPath(QStringLiteral("/state"), self));

    const std::optional<TJournal> read = ReadJournal(JournalJson(record, self, 1));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->Process.Id, self.Id);
    EXPECT_EQ(read->Process.StartTicks, self.StartTicks);
    EXPECT_EQ(read->Process.Machine, self.Machine);
    EXPECT_EQ(read->Process.Boot, self.Boot);
    EXPECT_EQ(read->Writing, std::optional<size_t>(1));
    EXPECT_EQ(read->Record.Started, record.Started);
    EXPECT_EQ(read->Record.Package, record.Package);
    ASSERT_EQ(read->Record.Devices.size(), 2u);
    const TDeviceRecord &first = read->Record.Devices[0];
    EXPECT_EQ(first.Name, QStringLiteral("Velmora Orbel USB HS"));
    EXPECT_EQ(first.Serial, QStringLiteral("10231"));
    EXPECT_TRUE(first.Programmed);
    EXPECT_EQ(first.Offered.Text, "3.5.1F");
    EXPECT_EQ(first.Offered.Number, (TVersionNumber{3, 5, 31}));

    EXPECT_FALSE(ReadJournal(JournalJson(record, self, std::nullopt))->Writing.has_value());
    // The seal that was checked, so that a run cut off still reports which package it wrote.
    EXPECT_FALSE(read->Record.Seal.Sealed);
    TRunRecord sealed = record;
    sealed.Seal = {true, QString(64, u'a'), 20, QStringLiteral("FPR"), QStringLiteral("Lead")};
    EXPECT_EQ(ReadJournal(JournalJson(sealed, self, 1))->Record.Seal, sealed.Seal);
    for (const QByteArray &bad : {QByteArray(), QByteArray("{}"), QByteArray("not json"),
                                  QByteArray(R"({"format":"velmora-run-journal","version":9})")})
        EXPECT_FALSE(ReadJournal(bad).has_value()) << bad.toStdString();
}

// A run writes its journal again and again, keeping each device's part: every text is the one
// made from scratch, through a run's steps, a device changed in the middle, a shorter record (a
// new run) and an empty one.
TEST(RunJournal, TheKeptPartsMakeTheSameTextAsMadeFromScratch) {
    const TJournalProcess self = ThisProcess();
    std::vector<std::pair<TRunRecord, std::optional<size_t>>> steps;
    TRunRecord record = TwoDevices();
    record.Devices.resize(1);
    record.Devices[0].Programmed = false;
    steps.push_back({record, 0});
    record.Devices[0].Programmed = true;
    record.Devices[0].Status = -3;
    record.Devices[0].Error = QStringLiteral("a \"quoted\" error, with a comma");
    steps.push_back({record, std::nullopt});
    record.Devices.push_back(Device("Velmora Orbel Pro 2xHS", "20417", 1));
    steps.push_back({record, 1});
    record.Devices.push_back(Device("Velmora Leaf Dune 2xHS", "30001", 2));
    record.Devices[1].TimedOut = true;
    steps.push_back({record, 2});
    record.Devices[0].Offered = {"3.5.20", TVersionNumber{3, 5, 32}};
    steps.push_back({record, std::nullopt});
    steps.push_back({TwoDevices(), 1});
    steps.push_back({TRunRecord(), std::nullopt});
    steps.push_back({TwoDevices(), 0});
    // The plan, as it loses the devices the run takes.
    const std::vector<TDeviceRecord> plan = {Device("Velmora Leaf Light HS", "41009", 4),
                                             Device("Velmora Leaf Pro HS", "52001", 5)};
    const std::vector<std::vector<TDeviceRecord>> planned = {plan, plan, {plan[1]}, {plan[1]},
                                                             {},   plan, {},        {plan[0]}};
    ASSERT_EQ(planned.size(), steps.size());

    TJournalText kept;
    for (size_t step = 0; step < steps.size(); ++step) {
        const auto &[run, writing] = steps[step];
        const QByteArray text = kept.Make(run, self, writing, planned[step]);
        EXPECT_EQ(text.toStdString(), JournalJson(run, self, writing, planned[step]).toStdString())
            << "step " << step;
        ASSERT_TRUE(ReadJournal(text).has_value()) << "step " << step;
        EXPECT_EQ(ReadJournal(text)->Record.Devices.size(), run.Devices.size());
        EXPECT_EQ(ReadJournal(text)->Planned, planned[step]) << "step " << step;
    }
}

TEST(RunJournal, ARunWhoseProcessIsGoneIsReportedOnceAsInterrupted) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString reports = state.filePath(QStringLiteral("runs"));
    const TJournalProcess gone = GoneProcess();
    const TJournalProcess self = ThisProcess();
    const QString goneJournal = JournalPath(state.path(), gone);
    const QString selfJournal = JournalPath(state.path(), self);
    Write(goneJournal, JournalJson(TwoDevices(), gone, 1));
    TJournalLock selfLock; // still running
    ASSERT_EQ(selfLock.Take(selfJournal), QString());
    Write(selfJournal, JournalJson(TwoDevices(), self, 0));

    const std::vector<TInterruptedRun> runs = RecoverInterruptedRuns(state.path(), reports);
    ASSERT_EQ(runs.size(), 1u);
    const TInterruptedRun &run = runs.front();
    EXPECT_TRUE(run.Error.isEmpty()) << run.Error.toStdString();
    EXPECT_TRUE(run.Record.Interrupted);
    EXPECT_EQ(run.Record.Devices[0].Result, TDeviceResult::CutOff);
    EXPECT_EQ(run.Record.Devices[1].Result, TDeviceResult::Interrupted);
    EXPECT_EQ(ResultWords(run.Record.Devices[1]),
              QStringLiteral("interrupted while programming: may need programming again"));
    // The journal is gone, the running process's stays.
    EXPECT_FALSE(QFile::exists(goneJournal));
    EXPECT_TRUE(QFile::exists(selfJournal));

    QFile json(run.Report.Json);
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(json.readAll()).object();
    EXPECT_EQ(report[QStringLiteral("outcome")].toString(), QStringLiteral("interrupted"));
    EXPECT_TRUE(report[QStringLiteral("status_text")].isNull());
    // A journal of this machine: its report names this host, as the run's own would have.
    EXPECT_EQ(report[QStringLiteral("host")].toString(), QSysInfo::machineHostName());
    EXPECT_TRUE(QFile::exists(run.Report.Text));

    const QString message = InterruptedRunsMessage(runs);
    EXPECT_TRUE(message.contains(QStringLiteral(
        "Velmora Orbel Pro 2xHS, serial 20417 was being written: it may need programming again.")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("10231"))) << message.toStdString();
    EXPECT_TRUE(message.contains(run.Report.Text));

    // Told once.
    EXPECT_TRUE(RecoverInterruptedRuns(state.path(), reports).empty());
}

// However many runs were cut off, the message fits on a screen: the first few in full, the rest
// counted in one paragraph with their devices that were being written and their reports' folder.
TEST(RunJournal, ManyInterruptedRunsAreSummarisedPastTheFirstFew) {
    const auto runs = [](size_t count) {
        std::vector<TInterruptedRun> made(count);
        for (size_t index = 0; index < count; ++index) {
            made[index].Record = TwoDevices();
            made[index].Record.Devices[1].Result = TDeviceResult::Interrupted;
            made[index].Report.Text = QStringLiteral("/state/runs/run-%1.txt").arg(index);
        }
        return made;
    };
    const struct {
        size_t Runs;
        qsizetype Paragraphs;
        QString Last;
    } cases[] = {
        {3, 3, QStringLiteral("Its report: /state/runs/run-2.txt")},
        {9, 4,
         QStringLiteral("Further runs that were cut off: 6. Devices that were being written in "
                        "them: 6. Their reports are in /state/runs.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Runs);
        const QString message = InterruptedRunsMessage(runs(c.Runs), 3);
        const QStringList paragraphs = message.split(QStringLiteral("\n\n"));
        EXPECT_EQ(paragraphs.size(), c.Paragraphs) << message.toStdString();
        EXPECT_TRUE(paragraphs.last().endsWith(c.Last)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("run-3.txt")));
        // Without a limit, every run in full.
        EXPECT_EQ(InterruptedRunsMessage(runs(c.Runs)).split(QStringLiteral("\n\n")).size(),
                  qsizetype(c.Runs));
    }
}

// A line feed in a package's path, a device's name or a report's folder stays inside its line:
// escaped, so that no line of the message (each a line on stderr from the command line) is forged.
TEST(RunJournal, NamesInTheMessageCannotMakeLinesOfTheirOwn) {
    const QString forged = QStringLiteral("\nvelmora-firmware-cli: forged");
    TInterruptedRun run;
    run.Record = TwoDevices();
    run.Record.Package += forged;
    run.Record.Devices[1].Name += forged;
    run.Record.Devices[1].Result = TDeviceResult::Interrupted;
    run.Report.Text = QStringLiteral("/state") + forged + QStringLiteral("/run.txt");
    TInterruptedRun unsaved = run;
    unsaved.Report = {};
    unsaved.Error = QStringLiteral("/state") + forged + QStringLiteral(": Permission denied");

    for (const size_t told : {size_t(2), size_t(1)}) {
        SCOPED_TRACE(told);
        const QString message = InterruptedRunsMessage({run, unsaved, run}, told);
        for (const QString &line : message.split(QLatin1Char('\n')))
            EXPECT_FALSE(line.startsWith(QStringLiteral("velmora-firmware-cli")))
                << line.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("\\nvelmora-firmware-cli: forged")))
            << message.toStdString();
    }
}

// A journal name planted as a pipe, or as a link to one, is read without waiting: told once,
// and moved aside.
TEST(RunJournal, APlantedPipeIsPassedOverWithoutWaiting) {
    for (const bool behindLink : {false, true}) {
        QTemporaryDir state;
        ASSERT_TRUE(state.isValid());
        const QString path = state.filePath(QStringLiteral("journal-7-0.json"));
        const TPlantedFifo fifo(path.toStdString(), behindLink);
        const auto started = std::chrono::steady_clock::now();
        const std::vector<TInterruptedRun> runs =
            RecoverInterruptedRuns(state.path(), state.filePath(QStringLiteral("runs")));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1))
            << behindLink;
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].Error, behindLink ? QStringLiteral("it is a symbolic link")
                                            : QStringLiteral("it is not a regular file"));
        EXPECT_EQ(runs[0].MovedTo, path + QStringLiteral(".unreadable"));
    }
}

// Whatever is planted at a journal's name is told once with why and moved aside, never
// followed, emptied or removed: a link to a real journal (which stays as it is), a file of
// another user (only root can make one), a file larger than any journal.
TEST(RunJournal, APlantedJournalIsToldWithWhyAndMovedAside) {
    const TJournalProcess gone = GoneProcess();
    const bool root = ::geteuid() == 0;
    const struct {
        const char *Planted;
        const char *Why;
    } cases[] = {
        {"link", "it is a symbolic link"},
        {"other user's", "it belongs to another user (uid 65534)"},
        {"huge", "it is larger than a journal can be (16 MiB)"},
    };
    for (const auto &c : cases) {
        if (!root && std::string(c.Planted) == "other user's")
            continue;
        QTemporaryDir state;
        ASSERT_TRUE(state.isValid());
        const QString path = state.filePath(QStringLiteral("journal-9-0.json"));
        const QString real = state.filePath(QStringLiteral("elsewhere.json"));
        Write(real, JournalJson(TwoDevices(), gone, 1));
        if (std::string(c.Planted) == "link") {
            ASSERT_TRUE(QFile::link(real, path));
        } else if (std::string(c.Planted) == "huge") {
            QFile huge(path);
            ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
            ASSERT_TRUE(huge.resize(qint64(17) << 20));
        } else {
            ASSERT_TRUE(QFile::copy(real, path));
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }
        const std::vector<TInterruptedRun> runs =
            RecoverInterruptedRuns(state.path(), state.filePath(QStringLiteral("runs")));
        ASSERT_EQ(runs.size(), 1u) << c.Planted;
        EXPECT_EQ(runs[0].Error, QString::fromUtf8(c.Why)) << c.Planted;
        EXPECT_EQ(runs[0].MovedTo, path + QStringLiteral(".unreadable")) << c.Planted;
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".unreadable"))) << c.Planted;
        EXPECT_FALSE(QFileInfo::exists(state.filePath(QStringLiteral("runs")))) << c.Planted;
        QFile kept(real);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), JournalJson(TwoDevices(), gone, 1)) << c.Planted;
        EXPECT_TRUE(
            RecoverInterruptedRuns(state.path(), state.filePath(QStringLiteral("runs"))).empty())
            << c.Planted;
    }
}

namespace {

// A journal as the earlier version wrote it: no machine, no boot, no lock.
QByteArray FirstVersionJournal(const TJournalProcess &process) {
    QJsonObject root = QJsonDocument::fromJson(JournalJson(TwoDevices(), process, 1)).object();
    root.remove(QStringLiteral("machine_id"));
    root.remove(QStringLiteral("machine_boot_id"));
    root[QStringLiteral("version")] = 1;
    return QJsonDocument(root).toJson();
}

} // namespace

// A run that is going on is never taken for one cut off: not in another PID namespace (its
// process id means nothing here, its lock does), not on another machine sharing the folder.
TEST(RunJournal, OnlyAJournalOfThisMachineThatNoRunHoldsIsRecovered) {
    const TJournalProcess self = ThisProcess();
    const TJournalProcess gone = GoneProcess();
    const auto with = [](TJournalProcess process, const char *machine, const char *boot) {
        if (machine)
            process.Machine = QString::fromLatin1(machine);
        if (boot)
            process.Boot = QString::fromLatin1(boot);
        return process;
    };
    const struct {
        const char *Name;
        TJournalProcess Process;
        bool Held;
        bool FirstVersion;
        bool Recovered;
    } cases[] = {
        {"held, its process in another namespace", gone, true, false, false},
        {"nobody holds it", gone, false, false, true},
        {"another machine's", with(gone, "another-machine", nullptr), false, false, false},
        {"an earlier boot's, its process id now this one's", with(self, nullptr, "earlier-boot"),
         false, false, true},
        {"the earlier version's, its process gone", gone, false, true, true},
        {"the earlier version's, its process running", self, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir state;
        ASSERT_TRUE(state.isValid());
        const QString journal = JournalPath(state.path(), c.Process);
        TJournalLock lock;
        if (c.Held) {
            ASSERT_EQ(lock.Take(journal), QString());
        }
        Write(journal, c.FirstVersion ? FirstVersionJournal(c.Process)
                                      : JournalJson(TwoDevices(), c.Process, 1));
        EXPECT_EQ(IsJournalHeld(journal), c.Held);
        const std::vector<TInterruptedRun> runs =
            RecoverInterruptedRuns(state.path(), state.filePath(QStringLiteral("runs")));
        EXPECT_EQ(runs.size(), c.Recovered ? 1u : 0u);
        EXPECT_EQ(QFile::exists(journal), !c.Recovered);
        if (c.Recovered) {
            EXPECT_EQ(runs[0].Record.Devices[1].Result, TDeviceResult::Interrupted);
            EXPECT_FALSE(QFile::exists(JournalLockPath(journal)));
        }
    }
}

// A journal whose report cannot be saved is kept, told again at the next start, and recovered
// once the report can be saved.
TEST(RunJournal, AJournalIsKeptUntilItsReportIsSaved) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QString reports = state.filePath(QStringLiteral("runs"));
    Write(reports, "a plain file where the reports' folder would be");
    const TJournalProcess gone = GoneProcess();
    const QString journal = JournalPath(state.path(), gone);
    Write(journal, JournalJson(TwoDevices(), gone, 1));

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const std::vector<TInterruptedRun> runs = RecoverInterruptedRuns(state.path(), reports);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_FALSE(runs[0].Error.isEmpty());
        EXPECT_TRUE(QFile::exists(journal));
        const QString message = InterruptedRunsMessage(runs);
        EXPECT_TRUE(
            message.contains(QStringLiteral("Its journal is kept: the next start tries again.")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("20417 was being written")));
    }
    ASSERT_TRUE(QFile::remove(reports));
    const std::vector<TInterruptedRun> runs = RecoverInterruptedRuns(state.path(), reports);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].Error.isEmpty()) << runs[0].Error.toStdString();
    EXPECT_TRUE(QFile::exists(runs[0].Report.Json));
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(RecoverInterruptedRuns(state.path(), reports).empty());
}

// A journal that cannot be read, or whose name is not text, is told once and moved aside, never
// over a file moved aside before.
TEST(RunJournal, AnUnreadableJournalIsToldOnceAndMovedAside) {
    QTemporaryDir state;
    ASSERT_TRUE(state.isValid());
    const QByteArray folder = QFile::encodeName(state.path());
    Write(state.filePath(QStringLiteral("journal-1.json")), "garbage");
    Write(state.filePath(QStringLiteral("journal-1.json.unreadable")), "moved aside before");
    Write(state.filePath(QStringLiteral("journal-2.json")), R"({"format":"something else"})");
    const QByteArray notText = folder + "/journal-\xff\xfe.json";
    const int fd = ::open(notText.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);

    const std::vector<TInterruptedRun> runs =
        RecoverInterruptedRuns(state.path(), state.filePath(QStringLiteral("runs")));
    const QString message = InterruptedRunsMessage(runs);
    const struct {
        const char *Line;
    } lines[] = {
        {"The journal %1/journal-1.json cannot be read (it is not a run's journal): it was moved "
         "aside to %1/journal-1.json.1.unreadable."},
        {"The journal %1/journal-2.json cannot be read (it is not a run's journal): it was moved "
         "aside to %1/journal-2.json.unreadable."},
        {"The journal %1/journal-\ufffd\ufffd.json cannot be read (its name is not readable "
         "text): it was moved aside to %1/journal-\ufffd\ufffd.json.unreadable."},
    };
    for (const auto &line : lines)
        EXPECT_TRUE(message.split(QLatin1Char('\n'))
                        .contains(QString::fromUtf8(line.Line).arg(state.path())))
            << line.Line << "\n"
            << message.toStdString();
    EXPECT_EQ(runs.size(), std::size(lines));
    // A box tells the first few and counts the rest.
    EXPECT_TRUE(InterruptedRunsMessage(runs, 1).endsWith(
        QStringLiteral("\nFurther journals that cannot be read: 2.")));
    EXPECT_EQ(::unlink((notText + ".unreadable").constData()), 0); // QTemporaryDir cannot
    QFile before(state.filePath(QStringLiteral("journal-1.json.unreadable")));
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), QByteArray("moved aside before"));
    // Told once.
    EXPECT_TRUE(
        RecoverInterruptedRuns(state.path(), state.filePath(QStringLiteral("runs"))).empty());
}

// The journal's boot is the one the boot seam reads, so that a test or the demo acting out a
// power cycle moves the journals with it.
TEST(RunJournal, TheBootIsTheSeamsAndGoesIntoTheJournal) {
    class TBoot : public TBootId {
    public:
        TBootIdReading Read() const override { return {QStringLiteral("boot-7"), {}}; }
    } boot;
    const TJournalProcess self = ThisProcess(boot);
    EXPECT_EQ(self.Boot, QStringLiteral("boot-7"));
    EXPECT_EQ(self.Id, ThisProcess().Id);
    const std::optional<TJournal> journal =
        ReadJournal(JournalJson(TwoDevices(), self, std::nullopt));
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->Process.Boot, QStringLiteral("boot-7"));
    // Unset, the kernel's.
    QFile kernel(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    ASSERT_TRUE(kernel.open(QIODevice::ReadOnly));
    EXPECT_EQ(ThisProcess().Boot, QString::fromLatin1(kernel.readAll().trimmed()));
}
