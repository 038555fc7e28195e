#include "TProgrammingRun.h"

#include "LineJoining.h"

#include "PackageLayout.h"
#include "ProgramNonblocking.h"
#include "ProgressLog.h"
#include "TCurrentDirectory.h"
#include "TOrbelThread.h"
#include "TTamoThread.h"

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace {

constexpr int FailureHz = 262;
constexpr int ShortMs = 100;
constexpr int LongMs = 400;

// Sub-item 0 holds the card number as a decimal integer.
int32_t ParseCardNumber(const QString &text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument("not a card number: " + text.toStdString());
    return value;
}

void EnterSubdirectory(std::string_view name) {
    TCurrentDirectory::Set(std::filesystem::path(name));
}

bool IsOrbelDriver(const std::string &driver) {
    return driver == "qcany" || driver == "qcanyr" || driver == "qcanf";
}

} // namespace

TProgrammingRun::TProgrammingRun(TProgrammingView &view, TProgressLog &log, TTamoFlashLibrary &tamo,
                                 TOrbelFlashLibrary &orbel, TTone &tone)
    : View(view), Log(log), Tamo(tamo), Orbel(orbel), Tone(tone) {}

bool TProgrammingRun::QueryClose() {
    if (!Running)
        return true;
    CloseRequested = true;
    return false;
}

void TProgrammingRun::Run() {
    if (Running)
        return;
    CloseRequested = false;
    // On every exit, also when the final refresh raises: the run is over, and a close the user
    // asked for during it is carried out.
    struct TRunScope {
        TProgrammingRun &Run;
        ~TRunScope() {
            Run.Running = false;
            if (Run.CloseRequested) {
                Run.CloseRequested = false;
                Run.View.CloseWindow();
            }
        }
    } scope{*this};
    Running = true;
    RunSteps();
}

void TProgrammingRun::RunSteps() {
    bool hourglass = false;
    try {
        View.SetDoNotUpdateList(true);
        View.SetCloseBtnEnabled(false);
        View.SetHourglass(true);
        hourglass = true;
        View.SetStatusText(QStringLiteral("Programming..."));

        Orbel.register_printf_callback_orbel(PrintfCallback);
        Tamo.register_printf_callback(PrintfCallback);
        LineOpen = false;

        TRunState state;
        ProgramPass(state);
        RestartPass();
        ReportOutcome(state);
    } catch (...) {
        // The run ends here without a message; the status text and the buttons keep their
        // state, and the clean-up below still runs.
    }
    if (hourglass)
        View.SetHourglass(false);
    View.SetDoNotUpdateList(false);
    View.SetCloseBtnEnabled(true);
    View.RefreshDeviceList();
}

void TProgrammingRun::ProgramPass(TRunState &state) {
    const int count = View.RowCount();
    for (int row = 0; row < count; ++row) {
        if (!View.RowChecked(row))
            continue;
        const int32_t card = ParseCardNumber(View.RowCardText(row));
        View.SetStatusText(QStringLiteral("Programming device %1...").arg(card));
        const std::string driver = View.RowDriver(row).toLocal8Bit().toStdString();
        if (IsOrbelDriver(driver))
            ProgramOrbelDevice(state, driver, card);
        else if (driver == "qcanl")
            ProgramTamoDevice(state, card);
    }
}

void TProgrammingRun::ProgramOrbelDevice(TRunState &state, const std::string &driver,
                                         int32_t card) {
    using namespace PackageLayout;
    Orbel.GetEanOrbel(driver.c_str(), card, &state.a, &state.b);
    const TCurrentDirectoryGuard home; // back home on every exit
    const std::string ini(OrbelIni);
    if (Orbel.matchIniOrbel(RootOrbelMatch, state.a, state.b) == 0) {
        Orbel.SetFilenameOrbel(ini.c_str());
    } else if (Orbel.matchIniOrbel(MorbelMatch, state.a, state.b) == 0 && driver != "qcanf") {
        EnterSubdirectory(Morbel);
        Orbel.SetFilenameOrbel(ini.c_str());
    } else if (Orbel.matchIniOrbel(PcieMatch, state.a, state.b) == 0) {
        EnterSubdirectory(Pcie);
        Orbel.SetFilenameOrbel(ini.c_str());
        state.needsPowerCycle = true;
    } else {
        NoFirmwareFits(state, card);
    }
    if (state.ok) {
        TOrbelThread thread(Orbel, driver, card, Log);
        ProgramOnWorker(state, thread);
    }
    TCurrentDirectory::Set(home.Home());
}

void TProgrammingRun::ProgramTamoDevice(TRunState &state, int32_t card) {
    using namespace PackageLayout;
    Tamo.GetEan(card, &state.a, &state.b, &state.c);
    const TCurrentDirectoryGuard home; // back home on every exit
    const std::string ini(TamoIni);
    if (Tamo.matchIni(RootTamoMatch, state.a, state.b, state.c) == 0) {
        Tamo.SetFilename(ini.c_str());
    } else if (Tamo.matchIni(DuneMatch, state.a, state.b, state.c) == 0) {
        EnterSubdirectory(Dune);
        Tamo.SetFilename(ini.c_str());
    } else if (Tamo.matchIni(DuneV2Match, state.a, state.b, state.c) == 0) {
        EnterSubdirectory(DuneV2);
        Tamo.SetFilename(ini.c_str());
    } else {
        NoFirmwareFits(state, card);
    }
    if (state.ok) {
        TTamoThread thread(Tamo, card, Log);
        ProgramOnWorker(state, thread);
    }
    TCurrentDirectory::Set(home.Home());
}

void TProgrammingRun::ProgramOnWorker(TRunState &state, TProgramThread &thread) {
    const TCurrentProgramThreadGuard current(thread); // waited for and released on every exit
    if (ProgramNonblocking(thread, View) != 0)
        Failed(state);
}

void TProgrammingRun::NoFirmwareFits(TRunState &state, int32_t card) {
    // The libraries print nothing here, so the log says why the run fails. An open line of
    // earlier output is closed first.
    const QString line = QStringLiteral("No firmware in this package fits device %1.\n").arg(card);
    JoinPieceIntoLog(Log, LineOpen ? QStringLiteral("\n") + line : line, LineOpen);
    Failed(state);
}

void TProgrammingRun::Failed(TRunState &state) {
    state.ok = false;
    Tone.Beep(FailureHz, ShortMs);
}

void TProgrammingRun::RestartPass() {
    const int count = View.RowCount();
    for (int row = 0; row < count; ++row) {
        if (!View.RowChecked(row))
            continue;
        const int32_t card = ParseCardNumber(View.RowCardText(row));
        View.SetStatusText(QStringLiteral("Restarting device %1...").arg(card));
        const std::string driver = View.RowDriver(row).toLocal8Bit().toStdString();
        if (driver == "qcanl")
            Tamo.cleanup_and_reset(card);
        else
            Orbel.cleanup_and_reset_orbel(driver.c_str(), card);
    }
}

void TProgrammingRun::ReportOutcome(const TRunState &state) {
    if (!state.ok) {
        View.SetStatusText(QStringLiteral("Failure!"));
        View.ProcessMessages();
        Tone.Beep(FailureHz, LongMs);
        return;
    }
    View.SetStatusText(QStringLiteral("Success!"));
    View.ProcessMessages();
    Tone.Beep(523, 200);
    Tone.Beep(659, 200);
    Tone.Beep(784, 200);
    Tone.Beep(1046, 400);
    View.ShowSuccessNavigation();
    if (state.needsPowerCycle)
        View.ShowInformation(QString::fromLatin1(PowerCycleMessage));
}
