#include "TSessionBusNotifier.h"

#include "BusAnswer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

// Asked once, with a limit, before Qt connects to the bus, which it does without one. A bus that
// does not answer is gone without for the rest of the program, and one line on stderr says so.
bool SessionBusAnswers() {
    static const bool answers = [] {
        const QString address = SessionBusAddress();
        if (address.isEmpty())
            return false;
        const TBusAnswer answer = AskBus(address, BusAnswerLimit);
        if (answer.Reach == TBusReach::Silent)
            std::fprintf(
                stderr, "%s\n",
                qUtf8Printable(
                    QCoreApplication::translate(
                        "SessionBus", "The desktop is not told of the run: the session bus did "
                                      "not answer within %1 s (%2).")
                        .arg(std::chrono::duration_cast<std::chrono::seconds>(BusAnswerLimit)
                                 .count())
                        .arg(address)));
        return answer.Reach == TBusReach::Answered;
    }();
    return answers;
}

} // namespace

void TFreedesktopNotifier::Notify(const QString &summary, const QString &body, bool failure) {
    // A program started without a desktop session has no session bus.
    if (!SessionBusAnswers())
        return;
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
    if (!SessionBusAnswers())
        return;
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
