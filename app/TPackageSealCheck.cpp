/*
 * Checks a package folder's seal on a worker thread and turns its progress and result into text.
 * Start stops any check still running, clears the last result and starts a worker only when the
 * folder holds a seal. The worker reports progress in thousandths. The watcher's handlers store
 * that progress or the result, then emit TextChanged. Pending marks a live check, and Stop clears
 * it before cancelling, so the finished handler ignores a check that was stopped. Text and Refusal
 * answer from the running check or the last result.
 */
#include "TPackageSealCheck.h"

#include <QCoreApplication>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

TPackageSealCheck::TPackageSealCheck(TSignatureVerifier *verifier, bool requireSealed,
                                     QObject *parent)
    : QObject(parent), Verifier(verifier), RequireSealed(requireSealed) {
    // PerMille is in thousandths, so 250 shows as 25% in Text.
    connect(&Watcher, &QFutureWatcher<TSealCheck>::progressValueChanged, this, [this](int value) {
        PerMille = value;
        emit TextChanged();
    });
    connect(&Watcher, &QFutureWatcher<TSealCheck>::finished, this, [this] {
        if (!Pending)
            return; // a check that was stopped
        Pending = false;
        Hourglass.reset();
        // A future that finishes without a result counts as cancelled.
        if (Watcher.future().resultCount() > 0)
            Check = Watcher.result();
        else
            Check.State = TSealCheck::TState::Cancelled;
        emit TextChanged();
    });
}

TPackageSealCheck::~TPackageSealCheck() {
    Stop();
}

void TPackageSealCheck::Stop() {
    if (!Pending)
        return;
    // Cleared before the cancel, so the finished handler that follows returns early.
    Pending = false;
    Watcher.cancel();
    // Waits for the worker to end before a new check replaces it or the object goes.
    Watcher.waitForFinished();
    Hourglass.reset();
}

void TPackageSealCheck::Start(const std::filesystem::path &root) {
    Stop();
    CheckedRoot = root;
    Check = {};
    PerMille = 0;
    // A folder without a seal gets no worker; the cleared result stands and watchers are told.
    if (!HoldsSeal(root)) {
        emit TextChanged();
        return;
    }
    Hourglass.emplace();
    Pending = true;
    // Copied so that the worker does not reach through this.
    TSignatureVerifier *const verifier = Verifier;
    Watcher.setFuture(QtConcurrent::run([root, verifier](QPromise<TSealCheck> &promise) {
        promise.setProgressRange(0, 1000);
        TSealCheck check = CheckSeal(root, verifier, [&promise](uint64_t done, uint64_t total) {
            // For example, 3 of 12 done gives 250; a total of 0 counts as complete. The callback
            // returns false once the check is cancelled.
            promise.setProgressValue(total == 0 ? 1000 : int(done * 1000 / total));
            return !promise.isCanceled();
        });
        promise.addResult(std::move(check));
    }));
    emit TextChanged();
}

QString TPackageSealCheck::Refusal() const {
    if (Running())
        return QCoreApplication::translate("PackageSealCheck",
                                           "The package's seal is still being checked; start "
                                           "again once page one shows the result.");
    return Check.Refusal(RequireSealed);
}

QString TPackageSealCheck::Text() const {
    if (Running())
        return QCoreApplication::translate("PackageSealCheck",
                                           "Checking the package's seal: %1% read...")
            .arg(PerMille / 10);
    switch (Check.State) {
    case TSealCheck::TState::Damaged:
        return QCoreApplication::translate("PackageSealCheck",
                                           "The package fails its seal check; nothing will be "
                                           "programmed from it:") +
               QStringLiteral("\n• ") + Check.Faults.join(QStringLiteral("\n• "));
    case TSealCheck::TState::Intact:
        // An intact seal can still be refused, for instance when sealing is required; the refusal
        // follows the summary.
        if (const QString refused = Check.Refusal(RequireSealed); !refused.isEmpty())
            return Check.Summary() + u'\n' + refused;
        return Check.Summary();
    case TSealCheck::TState::Unsealed:
    case TSealCheck::TState::Cancelled:
        break;
    }
    return Check.Refusal(RequireSealed);
}

QString TPackageSealCheck::ChangedSince(std::string_view set) const {
    return Check.ChangedSince(CheckedRoot, set);
}
