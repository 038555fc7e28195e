// The desktop's notifications and taskbar progress over the session bus (QtDBus):
// org.freedesktop.Notifications (every desktop's notification daemon) and the
// com.canonical.Unity.LauncherEntry signal (KDE Plasma, docks such as Plank and Dash to Dock).
// Messages are sent without waiting for an answer: no service, or no session bus at all, shows
// nothing and never holds up the run; a bus that does not answer within BusAnswerLimit is left
// alone for the rest of the program, and one line on stderr says so.
#pragma once

#include "TDesktopNotifier.h"

class TFreedesktopNotifier final : public TDesktopNotifier {
public:
    void Notify(const QString &summary, const QString &body, bool failure) override;

    // The application name and icon the notification carries.
    static QString AppName() { return QStringLiteral("Velmora Firmware update"); }
    static QString IconName() { return QStringLiteral("velmora-firmware-update"); }
};

class TLauncherEntryProgress final : public TTaskbarProgress {
public:
    void SetProgress(bool visible, double progress) override;

    // The entry the signal names: the program's desktop entry.
    static QString AppUri() {
        return QStringLiteral("application://velmora-firmware-update.desktop");
    }
    static QString ObjectPath() {
        return QStringLiteral("/com/canonical/unity/launcherentry/velmora_firmware_update");
    }
};
