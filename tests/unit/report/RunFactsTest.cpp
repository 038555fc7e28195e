// What a report tells of where it was written: the machine's anonymous identifier, the package
// folder's size, and each device's time, as the report's JSON gives them.
#include "RunFacts.h"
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
#include <unistd.h>

namespace {

// Writes a file of the given number of 'x' bytes. A failed ASSERT returns only from this helper,
// so the failure is recorded but the test goes on.
void Write(const QString &path, qsizetype bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

// An unparsable report gives an empty object here, so every field check that follows fails.
QJsonObject Json(const TRunRecord &record) {
    return QJsonDocument::fromJson(ReportJson(record)).object();
}

} // namespace

TEST(MachineHash, IsTheKeyedHashOfTheProgramsNameNeverTheId) {
    const QByteArray id("0123456789abcdef0123456789abcdef");
    // HMAC-SHA256(key = the id, message = "velmora-firmware-update"), as Python's hmac gives it.
    const QString expected =
        QStringLiteral("acd295efc191d1705c337460038bafcfb098bf035c59d82e254445c91a5717e6");
    EXPECT_EQ(MachineHash(id), expected);
    // /etc/machine-id ends with a line feed.
    EXPECT_EQ(MachineHash(id + '\n'), expected);
    // The result must not contain the identifier itself.
    EXPECT_FALSE(MachineHash(id).contains(QString::fromLatin1(id)));
    EXPECT_NE(MachineHash("fedcba9876543210fedcba9876543210"), expected);
    // An empty identifier gives an empty string, not a hash of nothing.
    EXPECT_EQ(MachineHash(""), QString());
}

TEST(PackageSize, CountsTheRegularFilesAndFollowsNoLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("morbel/deeper")));
    Write(root.filePath(QStringLiteral("orbelflash.ini")), 100);
    Write(root.filePath(QStringLiteral("morbel/orbel.img")), 2000);
    Write(root.filePath(QStringLiteral("morbel/deeper/notes.txt")), 3);
    QTemporaryDir outside;
    // This folder lies outside the package, so only links can reach its 50000-byte file.
    Write(QDir(outside.path()).filePath(QStringLiteral("big.img")), 50000);
    // Neither a link to a file or a folder outside, nor a FIFO, is counted or opened.
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path() + QStringLiteral("/big.img")),
                        QFile::encodeName(root.filePath(QStringLiteral("link.img")))),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(outside.path()),
                        QFile::encodeName(root.filePath(QStringLiteral("outside")))),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("fifo"))), 0600), 0);

    // Only the three regular files count: 100 + 2000 + 3 = 2103 bytes in 3 files. The linked file,
    // the linked folder and the pipe add nothing.
    const std::optional<TPackageSize> size = PackageSize(dir.path());
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->Bytes, 2103);
    EXPECT_EQ(size->Files, 3);
    // A folder that does not exist gives no value rather than a size of zero.
    EXPECT_FALSE(PackageSize(root.filePath(QStringLiteral("gone"))).has_value());
}

TEST(ReportJson, SaysWhereItRanAndHowLongEachDeviceTook) {
    TRunRecord record;
    const QTimeZone zone(3600);
    record.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 5), zone);
    record.Ended = QDateTime(QDate(2026, 12, 15), QTime(10, 31, 9), zone);
    record.Package = QStringLiteral("/srv/fw");
    record.Host = QStringLiteral("bench-07");
    record.Machine = MachineHash("0123456789abcdef0123456789abcdef");
    record.ProgramVersion = QStringLiteral("1.4.0");
    // The bytes and the file count come out as "package_size" and "package_files".
    record.PackageSize = TPackageSize{2103, 3};
    TDeviceRecord taken;
    taken.Name = QStringLiteral("Velmora Orbel USB HS");
    taken.Serial = QStringLiteral("10231");
    taken.Before = QStringLiteral("3.4.12");
    taken.Started = QDateTime(QDate(2026, 12, 15), QTime(10, 30, 6), zone);
    // The device ends 41250 ms after its start, and the JSON gives exactly that as "duration_ms".
    taken.Ended = taken.Started.addMSecs(41250);
    TDeviceRecord skipped = taken;
    // The copy loses both times, so its "started" and "duration_ms" come out null.
    skipped.Started = skipped.Ended = QDateTime();
    record.Devices = {taken, skipped};

    const QJsonObject root = Json(record);
    EXPECT_EQ(root[QStringLiteral("format")].toObject(),
              (QJsonObject{{"name", "velmora-run-report"}, {"version", 3}}));
    EXPECT_EQ(root[QStringLiteral("host")], QJsonValue(QStringLiteral("bench-07")));
    EXPECT_EQ(root[QStringLiteral("machine")], QJsonValue(record.Machine));
    EXPECT_EQ(root[QStringLiteral("program_version")], QJsonValue(QStringLiteral("1.4.0")));
    EXPECT_EQ(root[QStringLiteral("package_size")], QJsonValue(2103));
    EXPECT_EQ(root[QStringLiteral("package_files")], QJsonValue(3));
    const QJsonArray devices = root[QStringLiteral("devices")].toArray();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].toObject()[QStringLiteral("started")],
              QJsonValue(QStringLiteral("2026-12-15T10:30:06+01:00")));
    EXPECT_EQ(devices[0].toObject()[QStringLiteral("duration_ms")], QJsonValue(41250));
    EXPECT_TRUE(devices[1].toObject()[QStringLiteral("started")].isNull());
    EXPECT_TRUE(devices[1].toObject()[QStringLiteral("duration_ms")].isNull());

    // What is not known is null, never an empty text or a zero.
    const QJsonObject unknown = Json(TRunRecord{});
    for (const char *field :
         {"host", "machine", "program_version", "package_size", "package_files"}) {
        SCOPED_TRACE(field);
        ASSERT_TRUE(unknown.contains(QLatin1String(field)));
        EXPECT_TRUE(unknown[QLatin1String(field)].isNull());
    }
}
