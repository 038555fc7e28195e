// The check after a power cycle: a run that left a PCIe card waiting for the shutdown leaves a
// mark; a later start in a new boot reads the card again and completes the run's report with its
// verdict, in the same boot it says once that the shutdown is still needed, and whatever else it
// finds at the mark's place is told, never taken for a run.
#include "PowerCycle.h"
#include "CutOffJournal.h"
#include "QStringPrinter.h"
#include "RunJournal.h"
#include "TPlantedFifo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using TState = TPowerCycleCheck::TState;

class TFixedBoot : public TBootId {
public:
    TBootIdReading Reading;
    TBootIdReading Read() const override { return Reading; }
};

TDeviceRecord Card(const char *name, const char *serial, int32_t card, const char *set) {
    TDeviceRecord device;
    device.Row = card;
    device.Name = QString::fromLatin1(name);
    device.Serial = QString::fromLatin1(serial);
    device.Card = card;
    device.Driver = QStringLiteral("qcanf");
    device.Before = QStringLiteral("2.6.250");
    device.Offered = {"2.7.10B", TVersionNumber{2, 7, 267}};
    device.SetFolder = QString::fromLatin1(set);
    device.Programmed = true;
    device.Found = true;
    device.After = QStringLiteral("2.6.250");
    device.Result = TDeviceResult::AfterPowerCycle;
    return device;
}

const QDateTime Checked(QDate(2026, 12, 16), QTime(8, 0, 0));

QJsonObject ReadJson(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class PowerCycle : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(State.isValid());
        Reports = State.filePath(QStringLiteral("runs"));
        Boot.Reading = {QStringLiteral("boot-2"), {}};
    }

    // A run in boot-1 that programmed the PCIe card 30112 and updated 10231, with its report and
    // its mark.
    TReportFiles SaveRun() {
        TRunRecord record;
        record.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5));
        record.Ended = record.Started.addSecs(20);
        record.Package = QStringLiteral("/srv/package");
        record.OutcomeShown = record.Success = record.NeedsPowerCycle = record.ListRead = true;
        record.BootId = QStringLiteral("boot-1");
        TDeviceRecord usb = Card("Velmora Orbel USB HS", "10231", 0, "currentdir");
        usb.After = QStringLiteral("3.5.31");
        usb.Result = TDeviceResult::Updated;
        record.Devices = {usb, Card("Velmora Orbel PCIe 4xHS", "30112", 2, "pcie")};
        TReportFiles files;
        EXPECT_EQ(PrepareReportFiles(Reports, record.Started, files), QString());
        EXPECT_EQ(WriteRunReport(record, files), QString());
        EXPECT_EQ(MarkPowerCyclePending(State.path(), files, record.BootId), QString());
        return files;
    }

    std::vector<TPowerCycleCheck> Check(std::optional<std::vector<TListedDevice>> list = {{}}) {
        return CheckPowerCycles(
            State.path(), Reports, Boot,
            [&] {
                ++ListReads;
                return list;
            },
            Checked);
    }

    QStringList Marks() const {
        return QDir(State.path())
            .entryList({QStringLiteral("power-cycle-*")}, QDir::AllEntries | QDir::System);
    }

    QTemporaryDir State;
    QString Reports;
    TFixedBoot Boot;
    int ListReads = 0;
};

} // namespace

// The report says which devices await the power cycle and in which boot the run ended.
TEST_F(PowerCycle, TheReportRecordsTheBootAndTheCardsThatAwaitIt) {
    const QJsonObject report = ReadJson(SaveRun().Json);
    EXPECT_EQ(report[QStringLiteral("format")][QStringLiteral("version")].toInt(), 3);
    EXPECT_EQ(report[QStringLiteral("power_cycle")][QStringLiteral("boot_id")].toString(),
              QStringLiteral("boot-1"));
    EXPECT_TRUE(report[QStringLiteral("power_cycle")][QStringLiteral("checked")].isNull());
    const QJsonArray devices = report[QStringLiteral("devices")].toArray();
    EXPECT_FALSE(devices[0][QStringLiteral("awaits_power_cycle")].toBool());
    EXPECT_TRUE(devices[1][QStringLiteral("awaits_power_cycle")].toBool());
    EXPECT_TRUE(devices[1][QStringLiteral("after_power_cycle")].isNull());
    EXPECT_EQ(Marks(), QStringList{QStringLiteral("power-cycle-2026-12-15_10-30-05.pending")});
}

// After a new boot each card is read: the offered version, another one, or no such card; a card
// found on another card number is the same card. The verdict completes the report, which keeps
// every field it had; the mark goes, and a second start has nothing to say.
TEST_F(PowerCycle, ANewBootClosesEachCardWithItsVerdict) {
    struct TCase {
        const char *Name;
        std::vector<TListedDevice> List;
        TPowerCycleVerdict Verdict;
        const char *Key;
        const char *Words;
        const char *After; // "" when not found
    };
    const TListedDevice usb{QStringLiteral("Velmora Orbel USB HS"), QStringLiteral("10231"), 0, 0,
                            QStringLiteral("3.5.31")};
    const auto pcie = [](int32_t card, const char *firmware) {
        return TListedDevice{QStringLiteral("Velmora Orbel PCIe 4xHS"), QStringLiteral("30112"),
                             card, 1, QString::fromLatin1(firmware)};
    };
    const std::vector<TCase> cases = {
        {"updated",
         {usb, pcie(2, "2.7.267")},
         TPowerCycleVerdict::Updated,
         "updated",
         "updated after the power cycle",
         "2.7.267"},
        {"still old",
         {usb, pcie(2, "2.6.250")},
         TPowerCycleVerdict::StillOld,
         "still_old",
         "still at 2.6.250 after the power cycle (2.7.10B offered)",
         "2.6.250"},
        {"not found",
         {usb},
         TPowerCycleVerdict::NotFound,
         "not_found",
         "not found after the power cycle",
         ""},
        {"moved to another card",
         {pcie(5, "2.7.267"), usb},
         TPowerCycleVerdict::Updated,
         "updated",
         "updated after the power cycle",
         "2.7.267"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Reports).removeRecursively();
        const TReportFiles files = SaveRun();
        const QJsonObject before = ReadJson(files.Json);
        ListReads = 0;
        const std::vector<TPowerCycleCheck> checks = Check(c.List);
        ASSERT_EQ(checks.size(), 1u);
        const TPowerCycleCheck &check = checks[0];
        EXPECT_EQ(check.State, TState::Closed);
        EXPECT_EQ(check.Error, QString());
        EXPECT_EQ(check.Report, files.Json);
        ASSERT_EQ(check.Devices.size(), 1u);
        EXPECT_EQ(check.Devices[0].Verdict, c.Verdict);
        EXPECT_EQ(ListReads, 1);
        const QString message = PowerCycleMessage(checks);
        EXPECT_TRUE(message.contains(
            QStringLiteral("Velmora Orbel PCIe 4xHS, serial 30112: %1").arg(c.Words)))
            << message.toStdString();
        EXPECT_TRUE(message.contains(files.Json));
        EXPECT_EQ(PowerCyclesAllUpdated(checks), c.Verdict == TPowerCycleVerdict::Updated);
        EXPECT_TRUE(Marks().isEmpty());

        const QJsonObject after = ReadJson(files.Json);
        EXPECT_EQ(after[QStringLiteral("format")][QStringLiteral("version")].toInt(), 3);
        for (const QString &key : before.keys())
            if (key != QStringLiteral("devices") && key != QStringLiteral("power_cycle")) {
                EXPECT_EQ(after[key], before[key]) << key.toStdString();
            }
        EXPECT_EQ(after[QStringLiteral("power_cycle")][QStringLiteral("boot_id")].toString(),
                  QStringLiteral("boot-1"));
        EXPECT_EQ(
            after[QStringLiteral("power_cycle")][QStringLiteral("checked_boot_id")].toString(),
            QStringLiteral("boot-2"));
        EXPECT_EQ(QDateTime::fromString(
                      after[QStringLiteral("power_cycle")][QStringLiteral("checked")].toString(),
                      Qt::ISODate),
                  Checked);
        const QJsonArray devices = after[QStringLiteral("devices")].toArray();
        const QJsonArray old = before[QStringLiteral("devices")].toArray();
        EXPECT_EQ(devices[0], old[0]);
        const QJsonObject card = devices[1].toObject();
        for (const QString &key : old[1].toObject().keys())
            if (key != QStringLiteral("after_power_cycle")) {
                EXPECT_EQ(card[key], old[1][key]) << key.toStdString();
            }
        const QJsonObject verdict = card[QStringLiteral("after_power_cycle")].toObject();
        EXPECT_EQ(verdict[QStringLiteral("result")].toString(), QString::fromLatin1(c.Key));
        EXPECT_EQ(verdict[QStringLiteral("result_text")].toString(), QString::fromUtf8(c.Words));
        EXPECT_EQ(verdict[QStringLiteral("firmware")][QStringLiteral("text")].toString(),
                  QString::fromLatin1(c.After));
        EXPECT_EQ(verdict[QStringLiteral("firmware")].isNull(), std::string(c.After).empty());

        QFile text(files.Text);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_TRUE(text.readAll().endsWith(
            QStringLiteral("\n  Velmora Orbel PCIe 4xHS, serial 30112: %1\n")
                .arg(c.Words)
                .toUtf8()));
        EXPECT_TRUE(Check(c.List).empty());
    }
}

// In the boot of the run the shutdown is still to come: said once, naming the card; the next
// start says nothing, and the first start of a new boot closes it.
TEST_F(PowerCycle, TheSameBootSaysOnceThatTheShutdownIsStillNeeded) {
    const TReportFiles files = SaveRun();
    Boot.Reading = {QStringLiteral("boot-1"), {}};
    const std::vector<TPowerCycleCheck> first = Check();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].State, TState::StillNeeded);
    const QString message = PowerCycleMessage(first);
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("A complete shutdown of the computer is still needed")))
        << message.toStdString();
    EXPECT_TRUE(
        message.contains(QStringLiteral("Velmora Orbel PCIe 4xHS, serial 30112 (2.7.10B)")));
    EXPECT_TRUE(Check().empty());
    EXPECT_EQ(ListReads, 0);
    EXPECT_EQ(Marks().size(), 1);
    Boot.Reading = {QStringLiteral("boot-2"), {}};
    const std::vector<TPowerCycleCheck> closed = Check();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].State, TState::Closed);
    EXPECT_TRUE(Marks().isEmpty());
}

// What keeps the check from being made keeps the mark, and says why at every start: this boot's
// id cannot be read, or the device list cannot. A report that cannot be written keeps it too.
TEST_F(PowerCycle, WhatCannotBeCheckedNowIsKeptForALaterStart) {
    const TReportFiles files = SaveRun();
    const QByteArray report = ReadJson(files.Json).isEmpty() ? QByteArray() : QByteArray("x");
    Boot.Reading = {{}, QStringLiteral("/proc/sys/kernel/random/boot_id: Permission denied")};
    for (int start = 0; start < 2; ++start) {
        const std::vector<TPowerCycleCheck> checks = Check();
        ASSERT_EQ(checks.size(), 1u);
        EXPECT_EQ(checks[0].State, TState::BootUnknown);
        EXPECT_TRUE(PowerCycleMessage(checks).contains(
            QStringLiteral("the system's boot id cannot be read (/proc/sys/kernel/random/boot_id: "
                           "Permission denied)")));
        EXPECT_FALSE(PowerCyclesAllUpdated(checks));
    }
    EXPECT_EQ(ListReads, 0);
    Boot.Reading = {QStringLiteral("boot-2"), {}};
    const std::vector<TPowerCycleCheck> unread = Check(std::nullopt);
    ASSERT_EQ(unread.size(), 1u);
    EXPECT_EQ(unread[0].State, TState::ListUnread);
    EXPECT_EQ(Marks().size(), 1);
    EXPECT_TRUE(
        ReadJson(files.Json)[QStringLiteral("power_cycle")][QStringLiteral("checked")].isNull());
    // A report that has become a folder cannot be read now: the mark waits. Once the report is
    // gone, there is nothing to check: said once, and the mark goes.
    ASSERT_TRUE(QFile::remove(files.Json));
    ASSERT_TRUE(QDir().mkdir(files.Json));
    for (int start = 0; start < 2; ++start) {
        const std::vector<TPowerCycleCheck> unread = Check();
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].State, TState::ReportUnreadable);
        EXPECT_TRUE(PowerCycleMessage(unread).contains(
            QStringLiteral("but its report %1 cannot be read (it is not a regular file). They are "
                           "checked at the next start.")
                .arg(files.Json)))
            << PowerCycleMessage(unread).toStdString();
    }
    EXPECT_EQ(Marks().size(), 1);
    ASSERT_TRUE(QDir().rmdir(files.Json));
    const std::vector<TPowerCycleCheck> gone = Check();
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].State, TState::ReportGone);
    EXPECT_TRUE(Marks().isEmpty());
    EXPECT_TRUE(PowerCycleMessage(gone).contains(QStringLiteral("they are not checked")));
    EXPECT_TRUE(Check().empty());
}

// A report that cannot be written (here: larger than the files this process may write) keeps
// the mark: the verdict is told, and the next start tries again.
TEST_F(PowerCycle, AReportThatCannotBeCompletedKeepsTheMark) {
    const TReportFiles files = SaveRun();
    const qint64 size = QFileInfo(files.Json).size();
    std::vector<TPowerCycleCheck> checks;
    {
        const auto signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit earlier{};
        ::getrlimit(RLIMIT_FSIZE, &earlier);
        rlimit lower = earlier;
        lower.rlim_cur = rlim_t(size);
        ::setrlimit(RLIMIT_FSIZE, &lower);
        checks = Check();
        ::setrlimit(RLIMIT_FSIZE, &earlier);
        std::signal(SIGXFSZ, signal);
    }
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].State, TState::Closed);
    EXPECT_TRUE(checks[0].Error.contains(QStringLiteral("File too large")))
        << checks[0].Error.toStdString();
    EXPECT_TRUE(PowerCycleMessage(checks).contains(QStringLiteral("The next start tries again")));
    EXPECT_FALSE(PowerCyclesAllUpdated(checks));
    EXPECT_EQ(Marks().size(), 1);
    EXPECT_TRUE(
        ReadJson(files.Json)[QStringLiteral("power_cycle")][QStringLiteral("checked")].isNull());
    // The next start closes it.
    ASSERT_EQ(Check().size(), 1u);
    EXPECT_TRUE(Marks().isEmpty());
}

// Whatever else lies at a mark's place is told and moved aside, never followed or waited on; a
// mark of another machine sharing the folder is left to it, and one of another user is told.
TEST_F(PowerCycle, AnythingElseAtAMarksPlaceIsToldAndMovedAside) {
    const TReportFiles files = SaveRun();
    const QString mark = State.filePath(QStringLiteral("power-cycle-2026-12-15_10-30-05.pending"));
    QFile::copy(mark, State.filePath(QStringLiteral("power-cycle-a-copy.pending")));
    const auto write = [&](const char *name, const QByteArray &text) {
        QFile file(State.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("power-cycle-broken.pending", "{\"format\": ");
    write(
        "power-cycle-elsewhere.pending",
        QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("velmora-power-cycle")},
                                  {QStringLiteral("version"), 1},
                                  {QStringLiteral("machine_id"), QStringLiteral("another")},
                                  {QStringLiteral("boot_id"), QStringLiteral("boot-0")},
                                  {QStringLiteral("report"), QFileInfo(files.Json).fileName()},
                                  {QStringLiteral("reminded"), false}})
            .toJson());
    write(
        "power-cycle-outside.pending",
        QJsonDocument(QJsonObject{{QStringLiteral("format"), QStringLiteral("velmora-power-cycle")},
                                  {QStringLiteral("version"), 1},
                                  {QStringLiteral("machine_id"), ThisMachine()},
                                  {QStringLiteral("boot_id"), QStringLiteral("boot-0")},
                                  {QStringLiteral("report"), QStringLiteral("../../etc/x.json")},
                                  {QStringLiteral("reminded"), false}})
            .toJson());
    TPlantedFifo fifo(State.filePath(QStringLiteral("power-cycle-fifo.pending")).toStdString(),
                      false);
    ASSERT_TRUE(
        QFile::link(files.Json, State.filePath(QStringLiteral("power-cycle-link.pending"))));
    // Only root can give a file to another user.
    const bool root = ::geteuid() == 0;
    if (root) {
        write("power-cycle-owned.pending", "{}");
        ASSERT_EQ(
            ::chown(QFile::encodeName(State.filePath(QStringLiteral("power-cycle-owned.pending")))
                        .constData(),
                    65534, 65534),
            0);
    }
    const std::vector<TPowerCycleCheck> checks = Check();
    QStringList told;
    for (const TPowerCycleCheck &check : checks)
        told << QFileInfo(check.Mark).fileName() + QStringLiteral(": ") +
                    QString::number(int(check.State)) + QStringLiteral(" ") + check.Error;
    const QString unreadable = QString::number(int(TState::Unreadable));
    EXPECT_EQ(
        told,
        (QStringList{
            QStringLiteral("power-cycle-2026-12-15_10-30-05.pending: 0 "),
            QStringLiteral(
                "power-cycle-a-copy.pending: 4 it names no device that awaits a power cycle"),
            QStringLiteral(
                "power-cycle-broken.pending: %1 it is not a power-cycle mark of this program")
                .arg(unreadable),
            QStringLiteral("power-cycle-fifo.pending: %1 it is not a regular file").arg(unreadable),
            QStringLiteral("power-cycle-link.pending: %1 it is a symbolic link").arg(unreadable),
            QStringLiteral(
                "power-cycle-outside.pending: %1 it is not a power-cycle mark of this program")
                .arg(unreadable),
            QStringLiteral("power-cycle-owned.pending: %1 it belongs to another user (uid 65534)")
                .arg(unreadable),
        }
             .filter(QRegularExpression(root ? "." : "^(?!power-cycle-owned)"))));
    for (const TPowerCycleCheck &check : checks)
        if (check.State == TState::Unreadable &&
            !check.Mark.endsWith(QStringLiteral("owned.pending"))) {
            EXPECT_EQ(check.MovedTo, check.Mark + QStringLiteral(".unreadable"));
        }
    EXPECT_TRUE(PowerCycleMessage(checks).contains(
        QStringLiteral("The power-cycle mark %1 cannot be read (it is not a regular file): it was "
                       "moved aside to %1.unreadable.")
            .arg(State.filePath(QStringLiteral("power-cycle-fifo.pending")))));
    // Only the other machine's mark and what was moved aside are left; the second start is quiet.
    EXPECT_EQ(Marks().filter(QStringLiteral(".pending.unreadable")).size(), 4);
    EXPECT_TRUE(Marks().contains(QStringLiteral("power-cycle-elsewhere.pending")));
    EXPECT_EQ(Check().size(), root ? 1u : 0u);
}

// A run cut off after it programmed a PCIe card (here: killed while it wrote the next device)
// leaves the card waiting as a run that ended would, from the boot its journal was written in:
// in that boot the shutdown is still needed, and the first start of a new boot (after a power
// cut, the very start that finds the journal) reads the card. A journal that names no boot says
// why the card cannot be checked.
TEST_F(PowerCycle, ACardProgrammedBeforeTheRunWasCutOffAwaitsItsPowerCycleToo) {
    struct TCase {
        const char *Name;
        const char *JournalBoot;
        const char *ThisBoot;
        std::vector<TState> Starts; // what each start finds
    };
    const TListedDevice card{QStringLiteral("Velmora Orbel PCIe 4xHS"), QStringLiteral("30112"), 2,
                             1, QStringLiteral("2.7.267")};
    const std::vector<TCase> cases = {
        {"killed, then a power cycle", "boot-1", "boot-1", {TState::StillNeeded, TState::Closed}},
        {"a power cut", "boot-1", "boot-2", {TState::Closed}},
        {"no boot in the journal", "", "boot-2", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(Reports).removeRecursively();
        TRunRecord record;
        record.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5));
        record.Package = QStringLiteral("/srv/package");
        TDeviceRecord writing = Card("Velmora Orbel USB HS", "10231", 3, "currentdir");
        writing.Programmed = false;
        record.Devices = {Card("Velmora Orbel PCIe 4xHS", "30112", 2, "pcie"), writing};
        ASSERT_TRUE(
            PlantCutOffJournal(State.path(), record, 1, {}, QString::fromLatin1(c.JournalBoot)));
        Boot.Reading = {QString::fromLatin1(c.ThisBoot), {}};

        const std::vector<TInterruptedRun> runs = RecoverInterruptedRuns(State.path(), Reports);
        ASSERT_EQ(runs.size(), 1u);
        const QJsonObject report = ReadJson(runs[0].Report.Json);
        const QJsonArray devices = report[QStringLiteral("devices")].toArray();
        EXPECT_EQ(devices[0][QStringLiteral("result")].toString(), QStringLiteral("cut_off"));
        EXPECT_TRUE(devices[0][QStringLiteral("awaits_power_cycle")].toBool());
        EXPECT_FALSE(devices[1][QStringLiteral("awaits_power_cycle")].toBool());
        EXPECT_TRUE(report[QStringLiteral("power_cycle_required")].toBool());
        const QJsonObject cycle = report[QStringLiteral("power_cycle")].toObject();
        EXPECT_EQ(cycle[QStringLiteral("boot_id")].toString(), QString::fromLatin1(c.JournalBoot));
        const QString message = InterruptedRunsMessage(runs);
        EXPECT_EQ(message.contains(QStringLiteral("The check after the power cycle cannot be "
                                                  "prepared (the journal does not name the boot")),
                  c.Starts.empty())
            << message.toStdString();
        EXPECT_EQ(Marks().size(), c.Starts.empty() ? 0 : 1);

        for (const TState state : c.Starts) {
            const std::vector<TPowerCycleCheck> checks = Check({{card}});
            ASSERT_EQ(checks.size(), 1u);
            EXPECT_EQ(checks[0].State, state);
            Boot.Reading = {QStringLiteral("boot-2"), {}};
        }
        EXPECT_TRUE(Check({{card}}).empty());
        EXPECT_TRUE(Marks().isEmpty());
        if (!c.Starts.empty()) {
            const QJsonObject after =
                ReadJson(runs[0].Report.Json)[QStringLiteral("devices")][0]
                                             [QStringLiteral("after_power_cycle")]
                                                 .toObject();
            EXPECT_EQ(after[QStringLiteral("result_text")].toString(),
                      QStringLiteral("updated after the power cycle"));
        }
    }
}
