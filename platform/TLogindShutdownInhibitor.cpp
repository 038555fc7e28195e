#include "TLogindShutdownInhibitor.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

namespace {
// Where the system bus listens when DBUS_SYSTEM_BUS_ADDRESS does not say otherwise.
constexpr char DefaultSystemBus[] = "/run/dbus/system_bus_socket";
} // namespace

bool TLogindShutdownInhibitor::Take(int devices, QString &why) {
    why.clear();
    if (Held())
        return true;
    // Without a system bus Qt's D-Bus thread is not started at all: it would only fail to connect,
    // and it is not always ended cleanly at exit.
    if (qEnvironmentVariableIsEmpty("DBUS_SYSTEM_BUS_ADDRESS") &&
        !QFileInfo::exists(QString::fromLatin1(DefaultSystemBus))) {
        why = QCoreApplication::translate("ShutdownInhibitor", "there is no system bus (%1)")
                  .arg(QStringLiteral("Failed to connect to socket %1: No such file or directory")
                           .arg(QString::fromLatin1(DefaultSystemBus)));
        return false;
    }
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        const QDBusError error = bus.lastError();
        why = QCoreApplication::translate("ShutdownInhibitor", "there is no system bus (%1)")
                  .arg(error.isValid()
                           ? error.message()
                           : QCoreApplication::translate("ShutdownInhibitor", "not connected"));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("shutdown:sleep") << Who() << Why(devices) << QStringLiteral("block");
    const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, TimeoutMs);
    if (!reply.isValid()) {
        why = QCoreApplication::translate("ShutdownInhibitor",
                                          "systemd-logind did not take the lock (%1)")
                  .arg(reply.error().message());
        return false;
    }
    if (!reply.value().isValid()) {
        why = QCoreApplication::translate("ShutdownInhibitor", "systemd-logind handed out no lock");
        return false;
    }
    Lock = reply.value();
    return true;
}

void TLogindShutdownInhibitor::Release() {
    Lock = QDBusUnixFileDescriptor();
}
