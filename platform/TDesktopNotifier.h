// What the desktop is told of a programming run while nobody looks at the window: a notification
// when the run ends, and the run's progress on the program's taskbar entry. Where the desktop has
// no such service, nothing is shown and nothing is said.
#pragma once

#include <QString>

class TDesktopNotifier {
public:
    virtual ~TDesktopNotifier() = default;
    // A notification; failure makes it urgent.
    virtual void Notify(const QString &summary, const QString &body, bool failure) = 0;
};

class TTaskbarProgress {
public:
    virtual ~TTaskbarProgress() = default;
    // The run's progress, 0 to 1, on the program's taskbar entry; visible false takes it away.
    virtual void SetProgress(bool visible, double progress) = 0;
};
