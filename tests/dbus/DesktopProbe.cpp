// The desktop's notification and taskbar progress, driven line by line from standard input, so
// that a test can look at what a notification daemon and the session bus received:
// "notify <success|failure> <summary>|<body>" and "progress <0|1> <value>" each answer "sent";
// "quit" (or the end of input) ends the process once the bus has every message.
#include "BusAnswer.h"
#include "TSessionBusNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    TFreedesktopNotifier notifier;
    TLauncherEntryProgress taskbar;
    std::string line;
    while (std::getline(std::cin, line) && line != "quit") {
        const QString text = QString::fromStdString(line);
        const QStringList words = text.split(QLatin1Char(' '));
        if (words.value(0) == QStringLiteral("notify") && words.size() >= 3) {
            const QString message = text.section(QLatin1Char(' '), 2);
            notifier.Notify(message.section(QLatin1Char('|'), 0, 0),
                            message.section(QLatin1Char('|'), 1),
                            words[1] == QStringLiteral("failure"));
            std::printf("sent\n");
        } else if (words.value(0) == QStringLiteral("progress") && words.size() == 3) {
            taskbar.SetProgress(words[1] == QStringLiteral("1"), words[2].toDouble());
            std::printf("sent\n");
        } else {
            std::printf("unknown: %s\n", line.c_str());
        }
        std::fflush(stdout);
    }
    // Messages go out in order on the bus's own thread: one round trip to the bus sees every
    // earlier one written before the process ends.
    if (AskBus(SessionBusAddress(), BusAnswerLimit).Reach != TBusReach::Answered)
        return 0;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    return 0;
}
