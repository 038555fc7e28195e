/*
 * Turns each device change of a run into console output. The constructor sets the progress
 * object's RunStarting and DeviceChanged callbacks, so the row names cached for one run are
 * dropped when the next one starts. DeviceChanged caches a row's name and serial on the row's
 * first change, builds the line with Line and chooses by stage: a live status line while a device
 * is prepared or programmed, and a line of its own once it ends. Off a terminal SetStatus writes
 * nothing, so only the start and end lines appear there.
 */
#include "TConsoleProgressLines.h"

#include <QCoreApplication>

TConsoleProgressLines::TConsoleProgressLines(TRunProgress &progress, TConsoleOutput &output,
                                             const TProgrammingView &view)
    : Progress(progress), Output(output), View(view) {
    Progress.RunStarting = [this] { Names.clear(); };
    Progress.DeviceChanged = [this](int index) { DeviceChanged(index); };
}

QString TConsoleProgressLines::Line(int position, int count, const QString &name,
                                    const QString &serial, const TDeviceProgress &device) {
    QString state = device.StateText();
    // A percentage is shown only while programming, with a reading of 0 or more, and never for a
    // silent device; Own 7 is padded to width 3, "  7%".
    const bool counted =
        device.Stage == TDeviceStage::Programming && device.Reading.Own >= 0 && !device.Silent();
    if (counted)
        state = QStringLiteral("%1 %2%")
                    .arg(TProgressParser::PhaseWords(device.Reading.Phase))
                    .arg(device.Reading.Own, 3);
    else if (device.Stage == TDeviceStage::Written)
        state += QStringLiteral(" 100%");
    else if (device.Stage == TDeviceStage::Failed && !device.Reason.isEmpty())
        // A timeout's reason names it already: "timed out: the device's state is unknown".
        state = device.TimedOut ? device.Reason
                                : QCoreApplication::translate("ConsoleProgressLines", "%1: %2",
                                                              "state and reason")
                                      .arg(state, device.Reason);
    // The three strings go into one arg call, so a "%1" inside a device name is not filled in a
    // second time.
    return QStringLiteral("[%1/%2] %3 (%4)  %5").arg(position).arg(count).arg(name, serial, state);
}

void TConsoleProgressLines::DeviceChanged(int index) {
    const TDeviceProgress &device = Progress.Devices().at(size_t(index));
    // The restart pass and the verdicts are the summary's.
    if (Progress.RestartPass())
        return;
    auto name = Names.find(device.Row);
    if (name == Names.end())
        name = Names
                   .emplace(device.Row,
                            std::pair(View.RowCaption(device.Row), View.RowSerialText(device.Row)))
                   .first;
    const QString line = Line(Progress.Position(), Progress.Count(), name->second.first,
                              name->second.second, device);
    switch (device.Stage) {
    case TDeviceStage::Preparing:
        if (Output.IsTerminal())
            Output.SetStatus(line);
        else
            Output.WriteLine(line);
        break;
    case TDeviceStage::Programming:
        Output.SetStatus(line);
        break;
    case TDeviceStage::Written:
    case TDeviceStage::Failed:
    case TDeviceStage::NoFirmware:
    case TDeviceStage::NotProgrammed:
        // Clearing the status line first lets the finished line take its place on the terminal.
        Output.SetStatus({});
        Output.WriteLine(line);
        break;
    case TDeviceStage::Waiting:
    case TDeviceStage::Restarting:
    case TDeviceStage::Restarted:
    case TDeviceStage::Verdict:
        break;
    }
}
