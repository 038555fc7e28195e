#include "TApplication.h"

#include "DeviceIcons.h"
#include "TExceptionHandler.h"

#include <QAccessibleWidget>
#include <QWidget>

#include <cstdio>

static void InitProgramIconResource() {
    Q_INIT_RESOURCE(icons);
}

// The wizard window is a window to assistive technology too (a frame, as a main window is), not
// an anonymous panel.
static QAccessibleInterface *WizardWindowAccessible(const QString &className, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (className == QLatin1String("TMainForm") && widget && widget->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    return nullptr;
}

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {
    // The X11 window class is the application name, and Wayland's app id the desktop file's:
    // both must match the desktop entry for the taskbar to show its icon for the window. The
    // windows' own icon does not wait for the icon theme, which has none before an install.
    setApplicationName(DesktopName());
    setDesktopFileName(DesktopName());
    setWindowIcon(ProgramIcon());
    QAccessible::installFactory(WizardWindowAccessible);
}

QString TApplication::DesktopName() {
    return QStringLiteral("velmora-firmware-update");
}

QIcon TApplication::ProgramIcon() {
    InitProgramIconResource();
    return DrawSvgIcon(QStringLiteral(":/velmora-firmware-update.svg"),
                       {16, 22, 24, 32, 48, 64, 128, 256});
}

bool TApplication::notify(QObject *receiver, QEvent *event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (Handler) {
            Handler->ReportCurrentException();
        } else {
            const QByteArray text = TExceptionHandler::CurrentExceptionText().toLocal8Bit();
            std::fprintf(stderr, "%s\n", text.constData());
        }
        return false;
    }
}
