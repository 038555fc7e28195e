#include "TSessionBusNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void TFreedesktopNotifier::Notify(const QString &summary, const QString &body, bool failure) {
    // A program started without a desktop session has no session bus.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Urgency: 1 normal, 2 critical (stays until the user closes it).
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(uchar(failure ? 2 : 1))},
        {QStringLiteral("desktop-entry"), QStringLiteral("velmora-firmware-update")}};
    call << AppName() << uint(0) << IconName() << summary << body << QStringList() << hints
         << int(-1);
    // Not auto-started, and not waited for: no daemon means no notification.
    call.setAutoStartService(false);
    bus.send(call);
}

void TLauncherEntryProgress::SetProgress(bool visible, double progress) {
    // A program started without a desktop session has no session bus.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        ObjectPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"));
    const QVariantMap properties{{QStringLiteral("progress"), progress},
                                 {QStringLiteral("progress-visible"), visible}};
    signal << AppUri() << properties;
    bus.send(signal);
}
