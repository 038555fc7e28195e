/*
 * Checks whether a D-Bus bus answers, under a time limit, before anything connects to it without
 * one. AskBus tries each "unix:" entry of the address in turn and uses the first that has a usable
 * path= or abstract= key. It connects without blocking, sends the first line of D-Bus
 * authentication and waits for any reply. The connect and the reply share one deadline, and both
 * waits go through WaitFor's event loop. The result is Answered (the default TBusAnswer),
 * Unreachable with the system's reason, or Silent. SystemBusAddress and SessionBusAddress choose
 * the address from the environment, each with its own fallback.
 */
#include "BusAnswer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A descriptor closed on every exit.
struct TDescriptor {
    // -1 means nothing to close, and ::socket returns -1 on failure, so a socket that was never
    // made is not closed.
    int Fd = -1;
    ~TDescriptor() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

QString SystemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Waits until fd is ready for type, or until the deadline; true: ready.
bool WaitFor(int fd, QSocketNotifier::Type type, const QDeadlineTimer &deadline) {
    // A nested loop that ends when either the notifier or the timer fires first; ready records
    // which one it was.
    QEventLoop loop;
    QSocketNotifier notifier(fd, type);
    bool ready = false;
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [&] {
        ready = true;
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // remainingTime gives -1 for a deadline that never expires, so it is clamped to 0 to keep the
    // timer firing.
    limit.start(std::max<qint64>(0, deadline.remainingTime()));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return ready;
}

} // namespace

TBusAnswer AskBus(const QString &address, std::chrono::milliseconds limit) {
    // Entries are tried in order; other transports, such as tcp:, are skipped and left for Qt.
    for (const QString &entry : address.split(u';', Qt::SkipEmptyParts)) {
        if (!entry.startsWith(QLatin1String("unix:")))
            continue;
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        socklen_t length = 0;
        QString shown;
        // The key=value pairs after "unix:"; values are percent-decoded, as D-Bus writes them.
        for (const QString &pair : entry.mid(5).split(u',', Qt::SkipEmptyParts)) {
            const QString key = pair.section(u'=', 0, 0);
            const QByteArray value =
                QByteArray::fromPercentEncoding(pair.section(u'=', 1).toUtf8());
            const bool abstract = key == QLatin1String("abstract");
            // The name and its zero byte must fit in sun_path with a byte to spare. With Linux's
            // 108-byte sun_path, a value of up to 106 bytes is accepted.
            if ((key != QLatin1String("path") && !abstract) ||
                value.size() + 2 > qsizetype(sizeof(where.sun_path)))
                continue;
            // If several usable pairs appear, the last one sets where, length and shown.
            std::memcpy(where.sun_path + (abstract ? 1 : 0), value.constData(), value.size());
            // A path ends with a zero byte; an abstract name starts with one.
            length = socklen_t(offsetof(sockaddr_un, sun_path) + value.size() + 1);
            shown = QString::fromUtf8(value);
        }
        // No path or abstract key: this entry cannot be checked, so the next one is tried.
        if (length == 0)
            continue;
        // One deadline for both waits, so the whole check takes about limit at most.
        const QDeadlineTimer deadline(limit);
        // Non-blocking, so that neither connect nor recv can hang past the deadline.
        TDescriptor socket{::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
        if (socket.Fd < 0)
            return {TBusReach::Unreachable, SystemError(errno)};
        // EINPROGRESS, or EAGAIN when the listener's backlog is full, means the connect is still
        // pending. Writability is then awaited.
        if (::connect(socket.Fd, reinterpret_cast<const sockaddr *>(&where), length) != 0) {
            const int error = errno;
            if (error != EINPROGRESS && error != EAGAIN)
                return {TBusReach::Unreachable, QStringLiteral("Failed to connect to socket %1: %2")
                                                    .arg(shown, SystemError(error))};
            if (!WaitFor(socket.Fd, QSocketNotifier::Write, deadline))
                return {TBusReach::Silent, {}};
        }
        // D-Bus's authentication begins with a zero byte and the client's first line; the bus
        // answers OK or REJECTED, either of which is an answer.
        const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " +
                                 QByteArray::number(::getuid()).toHex() + "\r\n";
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE. The uid is sent as
        // hex of its decimal digits: uid 1000 becomes "31303030". A short send counts as
        // unreachable.
        if (::send(socket.Fd, hello.constData(), size_t(hello.size()), MSG_NOSIGNAL) !=
            hello.size())
            return {TBusReach::Unreachable, SystemError(errno)};
        if (!WaitFor(socket.Fd, QSocketNotifier::Read, deadline))
            return {TBusReach::Silent, {}};
        char answer[64];
        // Only whether bytes arrive matters; the reply's text is not read.
        const ssize_t got = ::recv(socket.Fd, answer, sizeof answer, 0);
        // A return of 0 means the bus closed the connection, which is reported as ECONNRESET.
        if (got <= 0)
            return {TBusReach::Unreachable, SystemError(got == 0 ? ECONNRESET : errno)};
        return {};
    }
    // No unix entry with a path or abstract name: left to Qt as Answered.
    return {};
}

QString SystemBusAddress() {
    const QString named = qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS");
    return named.isEmpty() ? QStringLiteral("unix:path=/run/dbus/system_bus_socket") : named;
}

QString SessionBusAddress() {
    const QString named = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // A set variable is used as is, without checking that its socket exists.
    if (!named.isEmpty())
        return named;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString bus = runtime + QStringLiteral("/bus");
    // Empty without XDG_RUNTIME_DIR or without a "bus" socket in it; for example, "/run/user/1000"
    // gives "unix:path=/run/user/1000/bus".
    if (runtime.isEmpty() || !QFileInfo::exists(bus))
        return {};
    return QStringLiteral("unix:path=") + bus;
}
