// The machine-wide run lock: one holder at a time, the next lock file where the first cannot
// be opened, a clear reason where none can, and no holder left behind by a program started
// while the lock is held.
#include "TRunLock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

class TRunLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmora-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(Dir, error);
    }
    fs::path Dir;
};

TEST_F(TRunLockTest, OneHolderAtATime) {
    const fs::path file = Dir / "run.lock";
    TFileRunLock first({file});
    TFileRunLock second({file});
    QString why;
    const mode_t umask = ::umask(077);
    EXPECT_EQ(first.TryTake(why), TRunLock::TResult::Taken);
    ::umask(umask);
    EXPECT_EQ(second.TryTake(why), TRunLock::TResult::HeldElsewhere);
    EXPECT_TRUE(why.isEmpty());
    // Taking it again while holding it is no conflict with oneself.
    EXPECT_EQ(first.TryTake(why), TRunLock::TResult::Taken);
    first.Release();
    EXPECT_EQ(second.TryTake(why), TRunLock::TResult::Taken);
    EXPECT_EQ(first.TryTake(why), TRunLock::TResult::HeldElsewhere);
    // Readable by the other users of the machine, whatever this process's umask.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST_F(TRunLockTest, TheNextFileWhereTheFirstCannotBeOpenedAndAReasonWhereNoneCan) {
    const fs::path missingFolder = Dir / "no-such-folder" / "run.lock";
    const fs::path fallback = Dir / "run.lock";
    TFileRunLock first({missingFolder, fallback});
    TFileRunLock second({missingFolder, fallback});
    QString why;
    EXPECT_EQ(first.TryTake(why), TRunLock::TResult::Taken);
    EXPECT_TRUE(fs::exists(fallback));
    EXPECT_EQ(second.TryTake(why), TRunLock::TResult::HeldElsewhere);

    // A link planted where the lock file belongs is not followed.
    fs::create_symlink(Dir / "elsewhere", Dir / "planted.lock");
    TFileRunLock nowhere({missingFolder, Dir / "planted.lock"});
    EXPECT_EQ(nowhere.TryTake(why), TRunLock::TResult::Unavailable);
    EXPECT_TRUE(why.contains(QString::fromStdString(missingFolder.string()) +
                             QStringLiteral(": No such file or directory")))
        << why.toStdString();
    EXPECT_TRUE(why.contains(QString::fromStdString((Dir / "planted.lock").string())))
        << why.toStdString();
    EXPECT_FALSE(fs::exists(Dir / "elsewhere"));

    TFileRunLock noFiles(std::vector<fs::path>{});
    EXPECT_EQ(noFiles.TryTake(why), TRunLock::TResult::Unavailable);
    EXPECT_FALSE(why.isEmpty());
}

TEST_F(TRunLockTest, DefaultFilesAreTheMachinesThenTheUsersRuntimeFolder) {
    const char *saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(TFileRunLock::DefaultFiles(),
              (std::vector<fs::path>{"/run/lock/velmora-firmware-update.lock",
                                     "/run/user/4242/velmora-firmware-update.lock"}));
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(TFileRunLock::DefaultFiles(),
              std::vector<fs::path>{"/run/lock/velmora-firmware-update.lock"});
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
}

TEST_F(TRunLockTest, AProgramStartedDuringTheRunDoesNotKeepTheLock) {
    // The release notes open in a program of the desktop's, which may outlive the run.
    const fs::path file = Dir / "run.lock";
    TFileRunLock run({file});
    QString why;
    ASSERT_EQ(run.TryTake(why), TRunLock::TResult::Taken);
    pid_t child = 0;
    const char *argv[] = {"sleep", "30", nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char **>(argv), environ),
              0);
    run.Release();
    TFileRunLock next({file});
    EXPECT_EQ(next.TryTake(why), TRunLock::TResult::Taken);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
