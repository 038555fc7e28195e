// What an end-to-end test of the window starts from: the demo bench entered (the demo package
// current, the bench and the trace in the test's own folder), the run reports in a state folder
// of the test's own, and the window's services over the stand-ins in their host.
#pragma once

#include "DeviceLibraryStart.h"

#include "DemoBench.h"
#include "TEnvironmentGuard.h"
#include "THostedStandInServices.h"

#include <QPushButton>
#include <QTest>

#include <optional>

class TDemoRunFixture {
public:
    TDemoBench Demo;
    THostedStandInServices Window;
    // Where the window saves its run reports unless Enter is told another folder.
    const QString StateHome = Demo.Work.filePath(QStringLiteral("state"));

    // Enters the demo bench, points XDG_STATE_HOME at stateHome (by default StateHome) until
    // Leave, and starts the host as the program does before its window appears. False when
    // either fails.
    bool Enter(const QString &stateHome = {}) {
        if (!Demo.Enter())
            return false;
        StateVariable.emplace("XDG_STATE_HOME",
                              (stateHome.isEmpty() ? StateHome : stateHome).toLocal8Bit());
        // As the programs start: the CAN library bound in the process, the flash libraries in
        // the host.
        const TUserText fault = StartDeviceLibraries(Window.Host);
        if (!fault.Empty())
            qWarning("The flash-library host did not start: %s", fault.English().c_str());
        return fault.Empty();
    }
    void Leave() {
        StateVariable.reset();
        Demo.Leave();
    }

    // Before each test: a fresh demo bench with the given programming time, an empty trace, and
    // nothing recorded of tones and boxes.
    bool Reset(int programMs = 60) {
        Demo.ClearTrace();
        Window.Tone.Beeps.clear();
        Window.Messages.Errors.clear();
        Window.Messages.Informations.clear();
        return Demo.Write(programMs);
    }

    // Shows the window and moves to the device page with a click on Next.
    static bool Start(TMainForm &form) {
        if (!ShowWindow(form))
            return false;
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        return form.PageIndex() == TMainForm::SelectDevicesPage;
    }

private:
    std::optional<TEnvironmentGuard> StateVariable;
};
