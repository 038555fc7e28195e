// Who holds the run lock: read from /proc/locks, where the system tells.
#include "RunLockHolder.h"
#include "TRunLock.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The lines of /proc/locks as a kernel writes them: a granted flock, a waiter for it, POSIX and
// OFD locks, and lines a reader must not trip over.
const char *const ProcLocks = "1: POSIX  ADVISORY  WRITE 501 00:1a:4567 0 EOF\n"
                              "2: OFDLCK ADVISORY  WRITE -1 00:1a:4567 0 EOF\n"
                              "3: FLOCK  ADVISORY  WRITE 0 00:1a:4567 0 EOF\n"
                              "4: FLOCK  ADVISORY  WRITE 4321 fd:01:4567 0 EOF\n"
                              "5: FLOCK  ADVISORY  WRITE 1234 00:1a:4567 0 EOF\n"
                              "5: -> FLOCK  ADVISORY  WRITE 999 00:1a:4567 0 EOF\n"
                              "6: FLOCK  ADVISORY  WRITE 77 00:1a:45678 0 EOF\n"
                              "garbage\n"
                              "7: FLOCK\n";

TEST(RunLockHolder, IsTheGrantedFlockOnTheSameDeviceAndInode) {
    struct TCase {
        unsigned Major;
        unsigned Minor;
        uint64_t Inode;
        std::optional<int64_t> Pid;
    } cases[] = {
        {0x00, 0x1a, 4567, 1234}, // not the POSIX lock, the OFD lock, pid 0 or the waiter
        {0xfd, 0x01, 4567, 4321}, // the device's numbers are hexadecimal
        {0x00, 0x1a, 45678, 77},  {0x00, 0x1b, 4567, std::nullopt}, {0x00, 0x1a, 456, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Inode);
        EXPECT_EQ(FlockHolderPid(ProcLocks, c.Major, c.Minor, c.Inode), c.Pid);
    }
    EXPECT_EQ(FlockHolderPid("", 0, 0x1a, 4567), std::nullopt);
    EXPECT_EQ(FlockHolderPid("5: FLOCK  ADVISORY  WRITE 1234 00:1a:4567 0 EOF", 0, 0x1a, 4567),
              1234); // no line end at the end
}

TEST(RunLockHolder, NamesThisProcessWhileItHoldsTheLock) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path file = folder.filePath(QStringLiteral("run.lock")).toStdString();
    EXPECT_EQ(FindRunLockHolder({file}), std::nullopt); // no file yet
    TFileRunLock lock({file});
    QString why;
    ASSERT_EQ(lock.TryTake(why), TRunLock::TResult::Taken) << why.toStdString();
    const std::optional<TRunLockHolder> holder =
        FindRunLockHolder({folder.filePath(QStringLiteral("other.lock")).toStdString(), file});
    if (!holder)
        GTEST_SKIP() << "this system does not list flocks in /proc/locks";
    EXPECT_EQ(holder->Pid, int64_t(::getpid()));
    EXPECT_EQ(holder->Program.toStdString(), "platform_tests");
    lock.Release();
    EXPECT_EQ(FindRunLockHolder({file}), std::nullopt);
}

} // namespace
