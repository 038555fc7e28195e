/*
 * Keeps the release callbacks of run-long fixtures in one list and runs them newest first on
 * demand, pumps the UI thread's queued events, and opens or clears the bench window over its
 * fakes.
 */
#include "BenchShared.h"

#include "ProgressLog.h"
#include "TProgressLogBox.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include <utility>
#include <vector>

namespace {
// A function-local static, so the list exists before the first fixture registers into it.
std::vector<std::function<void()>> &Releases() {
    static std::vector<std::function<void()>> releases;
    return releases;
}
} // namespace

void KeepUntilRelease(std::function<void()> release) {
    Releases().push_back(std::move(release));
}

void ReleaseKeptFixtures() {
    auto &releases = Releases();
    while (!releases.empty()) {
        // Taken off the list before it runs, so a release that keeps another fixture finds a
        // consistent list.
        auto release = std::move(releases.back());
        releases.pop_back();
        release();
    }
}

void ProcessPendingMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void TBenchWindow::Open(int page) {
    Form = std::make_unique<TMainForm>(Fakes.Services());
    Form->show();
    ProcessPendingMessages();
    Form->ShowPage(page);
    Form->PageControlChange();
    ProcessPendingMessages();
}

void TBenchWindow::ClearLog() {
    Form->Memo1->Clear();
    // Reset with the text, so the next piece starts a fresh line.
    LineOpen = false;
}
