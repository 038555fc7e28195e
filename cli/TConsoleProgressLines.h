// The run's progress on the console, under the libraries' text: on a terminal one live status
// line for the device being programmed, "[2/5] Velmora Orbel Pro 2xHS (20417)  writing  70%",
// left as a line of its own when the device is done; elsewhere (a pipe, a file) only a line when
// each device starts and when it ends. The front-end leaves it out with --json.
#pragma once

#include "TConsoleOutput.h"
#include "TProgrammingView.h"
#include "TRunProgress.h"

#include <QString>

#include <map>

class TConsoleProgressLines {
public:
    // Follows progress from now on; all three must outlive it.
    TConsoleProgressLines(TRunProgress &progress, TConsoleOutput &output,
                          const TProgrammingView &view);

    // The line of a device: "[2/5] name (serial)  state".
    static QString Line(int position, int count, const QString &name, const QString &serial,
                        const TDeviceProgress &device);

private:
    void DeviceChanged(int index);

    TRunProgress &Progress;
    TConsoleOutput &Output;
    const TProgrammingView &View;
    // Each row's name and serial as the run found them (the closing refresh reads the list
    // anew).
    std::map<int, std::pair<QString, QString>> Names;
};
