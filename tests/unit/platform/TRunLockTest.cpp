// The machine-wide run lock: one holder at a time, one lock file and no other, anything planted
// at its path refused at once with the reason (a named pipe never makes a run wait), a file no
// user could share refused with the remedy, the holding process named, and no holder left
// behind by a program started while the lock is held.
#include "TRunLock.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <grp.h>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uid_t Nobody = 65534;

QString Text(const fs::path &file) {
    return QFile::decodeName(file.c_str());
}

struct TOutcome {
    TRunLock::TResult Result;
    QString Why;
};

// Tries the lock on a thread of its own. A try that has not come back after a few seconds waits
// on the file (a named pipe waits for a writer): the test opens a writer to let it go, and fails.
TOutcome TryTakeWithin(TFileRunLock &lock) {
    auto attempt = std::async(std::launch::async, [&lock] {
        QString why;
        const TRunLock::TResult result = lock.TryTake(why);
        return TOutcome{result, why};
    });
    if (attempt.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "TryTake on " << lock.File() << " is still waiting after 5 s";
        const int writer = ::open(lock.File().c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return attempt.get();
}

// Tries the lock as a user without root's rights: as nobody in a child process where this test
// runs as root (as it does in CI), else as this user.
TOutcome TryTakeAsPlainUser(const fs::path &file) {
    if (::geteuid() != 0) {
        TFileRunLock lock(file);
        return TryTakeWithin(lock);
    }
    int channel[2];
    if (::pipe(channel) != 0)
        return {TRunLock::TResult::Taken, QStringLiteral("no pipe")};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(100);
        TFileRunLock lock(file);
        QString why;
        const TRunLock::TResult result = lock.TryTake(why);
        const QByteArray bytes = why.toUtf8();
        if (::write(channel[1], bytes.constData(), size_t(bytes.size())) != bytes.size())
            ::_exit(101);
        ::_exit(int(result));
    }
    ::close(channel[1]);
    QByteArray why;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0)
        why.append(buffer, int(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 100) << "child status " << status;
    return {TRunLock::TResult(WEXITSTATUS(status)), QString::fromUtf8(why)};
}

class TRunLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "velmora-lock-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        Dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::permissions(Dir / "closed", fs::perms::owner_all, error);
        fs::remove_all(Dir, error);
    }
    fs::path Dir;
};

TEST_F(TRunLockTest, OneHolderAtATime) {
    const fs::path file = Dir / "run.lock";
    TFileRunLock first(file);
    TFileRunLock second(file);
    QString why;
    const mode_t umask = ::umask(077);
    EXPECT_EQ(first.TryTake(why), TRunLock::TResult::Taken);
    ::umask(umask);
    // The holder here is this very process, through another open file.
    EXPECT_EQ(second.TryTake(why), TRunLock::TResult::HeldElsewhere);
    EXPECT_TRUE(why.startsWith(QStringLiteral("process %1, ").arg(::getpid())))
        << why.toStdString();
    // Taking it again while holding it is no conflict with oneself.
    EXPECT_EQ(first.TryTake(why), TRunLock::TResult::Taken);
    first.Release();
    EXPECT_EQ(second.TryTake(why), TRunLock::TResult::Taken);
    EXPECT_EQ(first.TryTake(why), TRunLock::TResult::HeldElsewhere);
    // Readable by the other users of the machine, whatever this process's umask.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST_F(TRunLockTest, OneLockFileWhateverTheUsersRuntimeFolder) {
    const char *saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
    EXPECT_EQ(TFileRunLock::DefaultFile(), fs::path("/run/lock/velmora-firmware-update.lock"));
    EXPECT_EQ(TFileRunLock().File(), fs::path("/run/lock/velmora-firmware-update.lock"));
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// Whatever is planted at the path is refused at once, left as it is, and named; nothing is made
// elsewhere. A named pipe with no writer would block a plain open for ever.
TEST_F(TRunLockTest, AnythingPlantedAtThePathIsRefusedAtOnce) {
    struct TCase {
        const char *Name;
        std::function<bool(const fs::path &)> Plant; // false: cannot be planted here
        QString Kind;
    };
    const fs::path elsewhere = Dir / "elsewhere";
    const TCase cases[] = {
        {"link to nowhere",
         [&](const fs::path &at) { return ::symlink(elsewhere.c_str(), at.c_str()) == 0; },
         QStringLiteral("a symbolic link, which is never followed")},
        {"link to a plain file",
         [&](const fs::path &at) {
             QFile target(Text(Dir / "plain"));
             return target.open(QIODevice::WriteOnly) &&
                    ::symlink((Dir / "plain").c_str(), at.c_str()) == 0;
         },
         QStringLiteral("a symbolic link, which is never followed")},
        {"named pipe", [](const fs::path &at) { return ::mkfifo(at.c_str(), 0666) == 0; },
         QStringLiteral("a named pipe (FIFO)")},
        {"folder", [](const fs::path &at) { return fs::create_directory(at); },
         QStringLiteral("a folder")},
        {"socket",
         [](const fs::path &at) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
             const bool bound =
                 ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
             ::close(fd);
             return bound;
         },
         QStringLiteral("a socket")},
        {"character device",
         [](const fs::path &at) {
             return ::mknod(at.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
         },
         QStringLiteral("a character device")},
    };
    int index = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path at = Dir / ("planted" + std::to_string(index++) + ".lock");
        if (!c.Plant(at)) {
            std::printf("  %s cannot be made here; not tried\n", c.Name);
            continue;
        }
        const fs::file_type before = fs::symlink_status(at).type();
        TFileRunLock lock(at);
        const auto started = std::chrono::steady_clock::now();
        const TOutcome outcome = TryTakeWithin(lock);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
        EXPECT_EQ(outcome.Result, TRunLock::TResult::Unavailable);
        EXPECT_EQ(outcome.Why,
                  QStringLiteral("%1 is %2, not a plain file; it may have been planted "
                                 "there: remove it as root")
                      .arg(Text(at), c.Kind));
        EXPECT_FALSE(lock.Held());
        EXPECT_EQ(fs::symlink_status(at).type(), before);
        EXPECT_FALSE(fs::exists(elsewhere));
    }
}

// Another user's file could be removed by that user during a run of someone else's; this
// user's own file and root's are used.
TEST_F(TRunLockTest, AnotherUsersFileIsRefusedWithTheRemedy) {
    const fs::path file = Dir / "run.lock";
    {
        TFileRunLock own(file);
        QString why;
        EXPECT_EQ(own.TryTake(why), TRunLock::TResult::Taken);
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    fs::permissions(Dir, fs::perms::others_exec, fs::perm_options::add);
    ASSERT_EQ(::chown(file.c_str(), Nobody, Nobody), 0);
    TFileRunLock lock(file);
    const TOutcome outcome = TryTakeWithin(lock);
    EXPECT_EQ(outcome.Result, TRunLock::TResult::Unavailable);
    EXPECT_TRUE(outcome.Why.startsWith(Text(file) + QStringLiteral(" belongs to ")))
        << outcome.Why.toStdString();
    EXPECT_TRUE(outcome.Why.contains(QStringLiteral("uid 65534")));
    EXPECT_TRUE(outcome.Why.endsWith(
        QStringLiteral(", who could remove it during another user's run: remove it as root")));
    // Its owner uses it.
    const TOutcome asOwner = TryTakeAsPlainUser(file);
    EXPECT_EQ(asOwner.Result, TRunLock::TResult::Taken) << asOwner.Why.toStdString();
}

// Files a user without root's rights cannot open or make: the reason, and where the file is
// missing, how it comes to be there. Nothing falls back to a lock elsewhere.
TEST_F(TRunLockTest, AFileAUserCannotOpenOrMakeIsRefusedWithTheReason) {
    fs::permissions(Dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    const fs::path unreadable = Dir / "unreadable.lock";
    {
        QFile file(Text(unreadable));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    fs::permissions(unreadable, fs::perms::none);
    const fs::path closed = Dir / "closed";
    fs::create_directory(closed);
    fs::permissions(closed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    const fs::path notAFolder = Dir / "plain";
    {
        QFile file(Text(notAFolder));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    struct TCase {
        fs::path File;
        QString Why;
    };
    const QString inClosed = Text(closed / "run.lock");
    const TCase cases[] = {
        {unreadable, Text(unreadable) +
                         QStringLiteral(" cannot be opened (Permission denied): have an "
                                        "administrator make it readable by every user with "
                                        "\"sudo chmod 644 ") +
                         Text(unreadable) + u'"'},
        {closed / "run.lock",
         inClosed +
             QStringLiteral(" does not exist and cannot be made (Permission denied): "
                            "installing the velmora-firmware-update package makes it; or "
                            "have an administrator make it with \"sudo install -m 644 "
                            "/dev/null ") +
             inClosed + u'"'},
        {Dir / "no-such-folder" / "run.lock",
         Text(Dir / "no-such-folder" / "run.lock") +
             QStringLiteral(" does not exist and cannot be made (No such file or directory)")},
        {notAFolder / "run.lock",
         Text(notAFolder / "run.lock") + QStringLiteral(" cannot be looked at (Not a directory)")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.File);
        const TOutcome outcome = TryTakeAsPlainUser(c.File);
        EXPECT_EQ(outcome.Result, TRunLock::TResult::Unavailable);
        EXPECT_EQ(outcome.Why, c.Why);
    }
    EXPECT_FALSE(fs::exists(closed / "run.lock"));
}

// The message names the process that holds the lock and its program.
TEST_F(TRunLockTest, AHeldLockNamesTheHoldingProcess) {
    const fs::path file = Dir / "run.lock";
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const char *holder = VELMORA_RUN_LOCK_HOLDER;
    const char *argv[] = {holder, file.c_str(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, holder, &actions, nullptr, const_cast<char **>(argv), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    char said[8] = {};
    EXPECT_EQ(::read(output[0], said, 5), 5);
    ::close(output[0]);
    EXPECT_STREQ(said, "held\n");

    TFileRunLock lock(file);
    const TOutcome held = TryTakeWithin(lock);
    EXPECT_EQ(held.Result, TRunLock::TResult::HeldElsewhere);
    EXPECT_EQ(held.Why, QStringLiteral("process %1, %2")
                            .arg(child)
                            .arg(QFile::decodeName(fs::canonical(holder).c_str())));

    // It dies without a word; its lock goes with it.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const TOutcome free = TryTakeWithin(lock);
    EXPECT_EQ(free.Result, TRunLock::TResult::Taken);
    EXPECT_TRUE(free.Why.isEmpty());
}

TEST(RunLockHolder, ReadsTheFlockOfTheFileFromProcLocks) {
    const unsigned long long device = ::makedev(0xfe, 0x1a);
    const QByteArray self = QByteArray::number(::getpid());
    const QString named = QStringLiteral("process %1, ").arg(::getpid());
    struct TCase {
        const char *Name;
        QByteArray Locks;
        bool Named;
    };
    const TCase cases[] = {
        {"the holder", "1: FLOCK  ADVISORY  WRITE " + self + " fe:1a:4711 0 EOF\n", true},
        {"after other files' locks",
         "1: POSIX  ADVISORY  WRITE 1 08:01:4711 0 EOF\n2: FLOCK  ADVISORY  WRITE 1 fe:1a:4712 0 "
         "EOF\n3: FLOCK  ADVISORY  WRITE " +
             self + " fe:1a:4711 0 EOF\n",
         true},
        {"a waiter, not the holder", "1: -> FLOCK  ADVISORY  WRITE " + self + " fe:1a:4711 0 EOF\n",
         false},
        {"the same inode on another device",
         "1: FLOCK  ADVISORY  WRITE " + self + " fe:1b:4711 0 EOF\n", false},
        {"a POSIX lock, which does not keep a run out",
         "1: POSIX  ADVISORY  WRITE " + self + " fe:1a:4711 0 EOF\n", false},
        {"a process of another namespace", "1: FLOCK  ADVISORY  WRITE 0 fe:1a:4711 0 EOF\n", false},
        {"a process that is gone", "1: FLOCK  ADVISORY  WRITE 2147483646 fe:1a:4711 0 EOF\n",
         false},
        {"nothing", "", false},
        {"garbage", "1: FLOCK ADVISORY WRITE x y:z\n\n: : :\n", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString holder = RunLockHolder(c.Locks, device, 4711);
        if (c.Named)
            EXPECT_TRUE(holder.startsWith(named) && holder.size() > named.size())
                << holder.toStdString();
        else
            EXPECT_TRUE(holder.isEmpty()) << holder.toStdString();
    }
}

TEST_F(TRunLockTest, AProgramStartedDuringTheRunDoesNotKeepTheLock) {
    // The release notes open in a program of the desktop's, which may outlive the run.
    const fs::path file = Dir / "run.lock";
    TFileRunLock run(file);
    QString why;
    ASSERT_EQ(run.TryTake(why), TRunLock::TResult::Taken);
    pid_t child = 0;
    const char *argv[] = {"sleep", "30", nullptr};
    ASSERT_EQ(::posix_spawnp(&child, "sleep", nullptr, nullptr, const_cast<char **>(argv), environ),
              0);
    run.Release();
    TFileRunLock next(file);
    EXPECT_EQ(next.TryTake(why), TRunLock::TResult::Taken);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
