// Started afresh by the start-up and peak-memory benchmarks, offscreen:
//   velmora-bench-child bare              a plain Qt window, the baseline of both
//   velmora-bench-child startup PACKAGE   the program's window over the real stand-in libraries,
//                                         started in the package and shown
//   velmora-bench-child demo-run PACKAGE  the same, then a programming run of the devices on
//                                         the bench that the package can program
// Prints "shown" once the window is shown, then "rows N" with the rows of its device list, after
// a run the run's status text, and at its end
// its peak memory ("VmHWM: ... kB"). The bench
// of attached devices comes from VELMORA_BENCH as for the program.
#include "TApplication.h"
#include "TMainForm.h"
#include "TTestServices.h"

#include "DeviceLibraryStart.h"
#include "HostedFlashLibraries.h"
#include "TCanLibrary.h"
#include "TCurrentDirectory.h"
#include "TExceptionHandler.h"
#include "TFlashHost.h"
#include "TOrbelFlashLibrary.h"
#include "TTamoFlashLibrary.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTreeWidgetItem>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>

namespace {

void Report(const char *text) {
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// The process's peak resident memory (VmHWM), as the last line of its output.
void ReportPeakMemory() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            Report(line.c_str());
}

// Says "shown" the moment a widget of the window is first painted: the person sees the window
// from then on, whatever it goes on to read.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QWidget &window) : Window(window) { qApp->installEventFilter(this); }
    ~TFirstPaint() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!Said && event->type() == QEvent::Paint && widget != nullptr &&
            widget->window() == &Window) {
            Said = true;
            Report("shown");
        }
        return QObject::eventFilter(watched, event);
    }
    bool Said = false;

private:
    QWidget &Window;
};

void ProcessPendingMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// The demo bench's devices that a run updates: not those for which the package holds no set or
// no image, the one whose version cannot be read after the run, nor the one that keeps its
// firmware (each makes the run's outcome "Failure!").
bool Programmable(const QString &caption) {
    return caption != QStringLiteral("Velmora Orbel Pro Logger") &&
           caption != QStringLiteral("Velmora Leaf SemiPro HS") &&
           caption != QStringLiteral("Velmora Leaf Light HS") &&
           caption != QStringLiteral("Velmora Orbel USB HS rev B");
}

int RunWindow(TApplication &application, TFlashHost &host, bool programDevices) {
    // As the program has them: the flash libraries in the flash-library host, bound before the
    // window is made.
    if (const TUserText fault = StartDeviceLibraries(host); !fault.Empty()) {
        std::fprintf(stderr, "velmora-bench-child: %s\n", fault.English().c_str());
        return 1;
    }
    TImportedCanLibrary can;
    THostedTamoFlashLibrary tamo(host);
    THostedOrbelFlashLibrary orbel(host);
    TRecordingTone tone;
    TRecordingMessageBox messages;
    TRecordingDocuments documents;
    TExceptionHandler exceptions(messages);
    application.SetExceptionHandler(&exceptions);
    struct THandlerScope {
        TApplication &Application;
        ~THandlerScope() { Application.SetExceptionHandler(nullptr); }
    } handlerScope{application};

    TMainFormServices services{can, tamo, orbel, tone, messages, documents};
    services.FlashHost = &host;
    TMainForm form(services);
    {
        const TFirstPaint painted(form);
        form.show();
        ProcessPendingMessages();
        if (!painted.Said)
            Report("shown");
    }
    Report(("rows " + std::to_string(form.RowCount())).c_str());
    if (!programDevices)
        return 0;

    form.NextBtnClick();
    int checked = 0;
    for (int row = 0; row < form.RowCount(); ++row)
        if (Programmable(form.Row(row)->text(0))) {
            form.Row(row)->setCheckState(0, Qt::Checked);
            ++checked;
        }
    form.NextBtnClick();
    form.ProgramBtnClick();
    ProcessPendingMessages();
    const QByteArray status = form.StatusText->text().toUtf8();
    Report(status.constData());
    for (const QString &error : messages.Errors)
        std::fprintf(stderr, "velmora-bench-child: %s\n", qUtf8Printable(error));
    return checked > 0 && status == "Success!" ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const bool bare = argc == 2 && std::strcmp(argv[1], "bare") == 0;
    const bool startup = argc == 3 && std::strcmp(argv[1], "startup") == 0;
    const bool demoRun = argc == 3 && std::strcmp(argv[1], "demo-run") == 0;
    if (!bare && !startup && !demoRun) {
        std::fprintf(stderr, "Usage: velmora-bench-child bare | startup PACKAGE | "
                             "demo-run PACKAGE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    try {
        if (!bare)
            TCurrentDirectory::Set(argv[2]);
        // As the program: the host binds the libraries while the toolkit starts.
        TFlashHost host;
        if (!bare)
            host.Launch();
        TApplication application(argc, argv);
        if (bare) {
            QWidget window;
            window.resize(800, 433);
            const TFirstPaint painted(window);
            window.show();
            ProcessPendingMessages();
            if (!painted.Said)
                Report("shown");
            ReportPeakMemory();
            return 0;
        }
        const int result = RunWindow(application, host, demoRun);
        ReportPeakMemory();
        return result;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmora-bench-child: %s\n", error.what());
        return 1;
    }
}
