// Every writer on a full disk: the run report, the saved log and the bench's firmware write-back
// say why they failed, naming the file, leave a file they would have replaced as it was, and
// leave nothing of their own behind. The disk is a small tmpfs of this process's own.
#include "FullDisk.h"
#include "AtomicFile.h"
#include "BenchWriteBack.h"
#include "QStringPrinter.h"
#include "RunReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace {

QString Disk;
QString NoDiskReason;

QByteArray Read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Write(const QString &path, const QByteArray &content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        if (Disk.isEmpty())
            GTEST_SKIP() << NoDiskReason.toStdString();
        Folder = Disk + QStringLiteral("/") +
                 QString::fromLatin1(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(QDir().mkpath(Folder));
    }
    void TearDown() override {
        QDir(Folder).removeRecursively();
        QFile::remove(Disk + QStringLiteral("/.filler"));
    }
    QString Folder;
};

// Room for nothing, and room for a page of a larger text: a write that fails at once and one
// that fails half-way.
constexpr qint64 Room[] = {0, 4096};
const QByteArray Large(64 * 1024, 'x');

} // namespace

TEST_F(FullDisk, ASavedLogKeepsTheFileItWouldReplace) {
    const QString path = Folder + QStringLiteral("/run.log");
    const QByteArray earlier(13893, 'e');
    Write(path, earlier);
    for (const qint64 room : Room) {
        SCOPED_TRACE(room);
        ASSERT_TRUE(FillDisk(Disk, room));
        const QString error = SaveLogText(QStringList(20000, QStringLiteral("a line")), path);
        EXPECT_EQ(error, path + QStringLiteral(": No space left on device"));
        EXPECT_EQ(Read(path), earlier);
        EXPECT_EQ(FilesIn(Folder), QStringList{QStringLiteral("run.log")});
        QFile::remove(Disk + QStringLiteral("/.filler"));
    }
    // With room again the same call saves.
    EXPECT_EQ(SaveLogText({QStringLiteral("a line")}, path), QString());
    EXPECT_EQ(Read(path), QByteArray("a line\n"));
}

TEST_F(FullDisk, ARunReportIsBothFilesOrNeither) {
    TRunRecord record;
    record.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5));
    record.OutcomeShown = true;
    record.Log = QStringList(4000, QStringLiteral("Writing 10% 20% 30%"));
    for (const qint64 room : Room) {
        SCOPED_TRACE(room);
        TReportFiles files;
        ASSERT_EQ(PrepareReportFiles(Folder, record.Started, files), QString());
        ASSERT_TRUE(FillDisk(Disk, room));
        const QString error = WriteRunReport(record, files);
        EXPECT_TRUE(error == files.Json + QStringLiteral(": No space left on device") ||
                    error == files.Text + QStringLiteral(": No space left on device"))
            << error.toStdString();
        EXPECT_EQ(FilesIn(Folder), QStringList());
        QFile::remove(Disk + QStringLiteral("/.filler"));
    }
}

TEST_F(FullDisk, AnAtomicWriteLeavesTheOldFileAndNoTemporary) {
    const QString path = Folder + QStringLiteral("/data");
    Write(path, "old");
    ASSERT_TRUE(FillDisk(Disk, 4096));
    EXPECT_EQ(WriteFileAtomically(path, Large), path + QStringLiteral(": No space left on device"));
    EXPECT_EQ(Read(path), QByteArray("old"));
    EXPECT_EQ(FilesIn(Folder), QStringList{QStringLiteral("data")});
}

TEST_F(FullDisk, TheBenchKeepsItsFirmwareWhenTheWriteBackFails) {
    const QString bench = Folder + QStringLiteral("/bench.ini");
    // A long comment makes the new bench larger than the room left.
    const QByteArray text = "# " + QByteArray(16 * 1024, 'c') +
                            "\n[Leaf]\nname=Velmora Leaf\ndriver=qcanl\ncard=3\nserial=11234\n"
                            "firmware=2.1.90\nean=0x30007125:0x73\n";
    Write(bench, text);
    ASSERT_TRUE(FillDisk(Disk, 4096));
    const std::string error =
        Sim::WriteBenchFirmware(bench.toStdString(), true, 3, Sim::TFirmwareVersion{2, 2, 0});
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find(Folder.toStdString()), std::string::npos) << error;
    EXPECT_EQ(Read(bench), text);
    EXPECT_EQ(FilesIn(Folder), QStringList{QStringLiteral("bench.ini")});
}

int main(int argc, char **argv) {
    testing::InitGoogleTest(&argc, argv);
    // Before anything starts a thread: the namespace is the whole process's only then.
    if (!testing::GTEST_FLAG(list_tests))
        Disk = MountFullDisk(256 * 1024, NoDiskReason);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
