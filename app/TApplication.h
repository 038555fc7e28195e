// The application object. An exception that leaves an event handler ends at notify: it is
// reported through the exception handler and the event loop carries on. It also gives the
// program its desktop identity: the name the desktop entry knows it by and its own icon.
#pragma once

#include <QApplication>
#include <QIcon>

class TExceptionHandler;

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int &argc, char **argv);

    // The handler must outlive its use; without one the exception's text goes to stderr.
    void SetExceptionHandler(TExceptionHandler *handler) { Handler = handler; }

    bool notify(QObject *receiver, QEvent *event) override;

    // The name of the desktop entry (velmora-firmware-update.desktop), which is also the
    // windows' class: the entry's StartupWMClass.
    static QString DesktopName();
    // The program's icon, the picture the desktop entry names, in the sizes desktops ask for.
    static QIcon ProgramIcon();

private:
    TExceptionHandler *Handler = nullptr;
};
