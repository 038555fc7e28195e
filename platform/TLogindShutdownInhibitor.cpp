/*
 * Takes logind's shutdown and sleep inhibitor over the system bus and keeps the descriptor logind
 * returns; Release drops it. Take probes the bus with a time limit, then connects and calls
 * Inhibit with a call timeout, answering false with a translated reason at the first step that
 * fails.
 */
#include "TLogindShutdownInhibitor.h"

#include "BusAnswer.h"

#include <QCoreApplication>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

bool TLogindShutdownInhibitor::Take(int devices, QString &why) {
    why.clear();
    // A lock already held is kept: a second Take neither asks logind again nor replaces the
    // descriptor.
    if (Held())
        return true;
    // Qt's connection waits for the bus without a limit, so the bus is asked first, with one.
    // Without a system bus Qt's D-Bus thread is not started at all: it would only fail to
    // connect, and it is not always ended cleanly at exit.
    const TBusAnswer answer = AskBus(SystemBusAddress(), BusAnswerLimit);
    if (answer.Reach == TBusReach::Unreachable) {
        why = QCoreApplication::translate("ShutdownInhibitor", "there is no system bus (%1)")
                  .arg(answer.Error);
        return false;
    }
    // Silent means the bus was reached but did not answer within BusAnswerLimit; the limit is
    // shown in whole seconds, truncated, so 1500 ms would read as 1.
    if (answer.Reach == TBusReach::Silent) {
        why = QCoreApplication::translate("ShutdownInhibitor",
                                          "the system bus did not answer within %1 s (%2)")
                  .arg(std::chrono::duration_cast<std::chrono::seconds>(BusAnswerLimit).count())
                  .arg(SystemBusAddress());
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
    // A valid reply can still carry an invalid descriptor; storing it would leave Held() false, so
    // it counts as a failure.
    if (!reply.value().isValid()) {
        why = QCoreApplication::translate("ShutdownInhibitor", "systemd-logind handed out no lock");
        return false;
    }
    Lock = reply.value();
    return true;
}

void TLogindShutdownInhibitor::Release() {
    // Replacing Lock with an empty descriptor closes logind's descriptor, which ends the lock;
    // Held() is false afterwards.
    Lock = QDBusUnixFileDescriptor();
}
