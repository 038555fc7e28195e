// What the benchmarks share: fixtures kept across repetitions (and released while the
// application object still exists), and the window over faked libraries as the tests build it.
#pragma once

#include "TMainForm.h"
#include "TTestServices.h"

#include <functional>
#include <memory>

// Releases, newest first, every fixture made by Kept(). Called by main before the application
// object goes, since a window must not outlive it.
void ReleaseKeptFixtures();

void KeepUntilRelease(std::function<void()> release);

// One fixture of type T for the whole run, made on first use; benchmark functions are called
// once per repetition, and the costly set-up (a long log, thousands of images) is made once.
template <class T> T &Kept() {
    static std::unique_ptr<T> fixture;
    if (!fixture) {
        fixture = std::make_unique<T>();
        KeepUntilRelease([] { fixture.reset(); });
    }
    return *fixture;
}

// The real window over the recording fakes, shown (offscreen) on one of its pages.
class TBenchWindow {
public:
    TFakeServices Fakes;
    std::unique_ptr<TMainForm> Form;

    // Makes and shows the window; the current directory is its package.
    void Open(int page);
    // Empties the log as the user would, with the log's line state of a new run.
    void ClearLog();
};

// Processes every pending message of the UI thread.
void ProcessPendingMessages();
