// A bus is asked whether it answers, with a limit: one that accepts and never speaks is told
// apart from one that answers and from none at all, within the limit.
#include "BusAnswer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A listening unix socket at path; speaking: it answers the first line it reads.
class TFakeBus {
public:
    // Binds and listens at path; with speaking, a thread accepts one client, reads once, sends a
    // fixed reply and closes it; without, connections wait unaccepted in the backlog of 4, so a
    // client connects but hears nothing.
    TFakeBus(const std::string &path, bool speaking) {
        Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        // where is zero-filled and the copy stops one byte short, so sun_path always ends in NUL;
        // a longer path is cut.
        path.copy(where.sun_path, sizeof where.sun_path - 1);
        EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr *>(&where), sizeof where), 0);
        EXPECT_EQ(::listen(Fd, 4), 0);
        if (speaking)
            Answering = std::thread([this] {
                const int client = ::accept(Fd, nullptr, nullptr);
                char line[128];
                if (client >= 0 && ::read(client, line, sizeof line) > 0)
                    ::write(client, "REJECTED EXTERNAL\r\n", 19);
                if (client >= 0)
                    ::close(client);
            });
    }
    // Waits for the answering thread to finish with its client before the listening socket it uses
    // is closed.
    ~TFakeBus() {
        if (Answering.joinable())
            Answering.join();
        ::close(Fd);
    }

private:
    int Fd = -1;
    std::thread Answering;
};

} // namespace

TEST(BusAnswer, ASilentBusIsToldApartFromOneThatAnswersAndFromNone) {
    int argc = 1;
    char name[] = "bus-answer";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    const std::string socket = dir.filePath(QStringLiteral("bus")).toStdString();
    const QString address = QStringLiteral("unix:path=") + QString::fromStdString(socket);
    // Addresses may be lists split by ';'. An address naming no unix socket is expected to come
    // back Answered, with nothing listening.
    const struct {
        const char *Name;
        bool Listening;
        bool Speaking;
        QString Address;
        TBusReach Reach;
    } cases[] = {
        {"silent", true, false, address, TBusReach::Silent},
        {"answers", true, true, address, TBusReach::Answered},
        {"none", false, false, address, TBusReach::Unreachable},
        {"a later entry of the list", true, false,
         QStringLiteral("tcp:host=localhost,port=1;") + address, TBusReach::Silent},
        {"no unix socket named", false, false, QStringLiteral("tcp:host=localhost,port=1"),
         TBusReach::Answered},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ::unlink(socket.c_str());
        // Reset each pass, so the previous bus is closed and its thread joined before the next
        // case.
        std::optional<TFakeBus> bus;
        if (c.Listening)
            bus.emplace(socket, c.Speaking);
        QElapsedTimer took;
        took.start();

        const TBusAnswer answer = AskBus(c.Address, std::chrono::milliseconds(500));

        EXPECT_EQ(answer.Reach, c.Reach);
        // A silent bus must end within the 500 ms limit, not hang.
        EXPECT_LT(took.elapsed(), 2000);
        if (c.Reach == TBusReach::Unreachable) {
            EXPECT_TRUE(answer.Error.contains(QStringLiteral("No such file or directory")))
                << answer.Error.toStdString();
        }
    }
}
