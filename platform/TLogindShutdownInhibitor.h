// The shutdown inhibitor of systemd-logind, over the system bus: a "block" inhibitor lock on
// "shutdown:sleep", held as long as the descriptor logind hands out is open.
#pragma once

#include "TShutdownInhibitor.h"

#include <QDBusUnixFileDescriptor>

class TLogindShutdownInhibitor final : public TShutdownInhibitor {
public:
    ~TLogindShutdownInhibitor() override { Release(); }

    // Asks logind (org.freedesktop.login1.Manager.Inhibit) on the system bus that
    // DBUS_SYSTEM_BUS_ADDRESS names, or the system's own; waits for the bus at most
    // BusAnswerLimit and for logind's answer at most TimeoutMs. why names what failed: no bus, a
    // silent bus, no logind, or its refusal.
    bool Take(int devices, QString &why) override;
    void Release() override;
    bool Held() const { return Lock.isValid(); }

    static constexpr int TimeoutMs = 5000;
    // The who and why the system shows for the lock, e.g. in "systemd-inhibit --list".
    static QString Who() { return QStringLiteral("Velmora Firmware Update"); }
    static QString Why(int devices) {
        return devices == 1
                   ? QCoreApplication::translate("ShutdownInhibitor", "Programming 1 device")
                   : QCoreApplication::translate("ShutdownInhibitor", "Programming %1 devices")
                         .arg(devices);
    }

private:
    // The only copy of logind's descriptor: closed, the lock is gone.
    QDBusUnixFileDescriptor Lock;
};
