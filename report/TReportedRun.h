// A programming run as the window and the command line wire it: the run writes through the
// reporter (each run's record, verification and saved report), which writes through the progress
// (where each device stands) into the front-end's log; each step goes to the reporter, then the
// progress.
#pragma once

#include "TProgrammingRun.h"
#include "TRunObserverList.h"
#include "TRunProgress.h"
#include "TRunReporter.h"

#include "TFlashHost.h"

#include <optional>

struct TReportedRun {
    TReportedRun(TProgrammingView &view, TProgressLog &log, TTamoFlashLibrary &tamo,
                 TOrbelFlashLibrary &orbel, TTone &tone, TRunLock *runLock,
                 TStopSignals *stopSignals, TShutdownInhibitor *inhibitor,
                 const TFlashHost *flashHost)
        : Progress(view, log), Reporter(view, Progress), Observers{&Reporter, &Progress},
          Run(view, Reporter, tamo, orbel, tone, runLock, &Observers, stopSignals, inhibitor) {
        Run.WatchFlashHost(flashHost);
        if (flashHost != nullptr)
            Progress.Silence = [flashHost]() -> std::optional<TRunProgress::TSilence> {
                const auto silence = flashHost->Silence();
                if (!silence)
                    return std::nullopt;
                return TRunProgress::TSilence{silence->Silent.count(),
                                              (silence->Silent + silence->Left).count()};
            };
    }

    TRunProgress Progress;
    TRunReporter Reporter;
    TRunObserverList Observers;
    TProgrammingRun Run;
};
