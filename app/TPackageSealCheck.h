// The window's check of a sealed package: on a worker of the thread pool, so that the window stays
// painted while a large package is read, with the hourglass and the progress shown meanwhile. A
// package without a seal is done at once, on the spot, and changes nothing.
#pragma once

#include "PackageSeal.h"
#include "THourglass.h"

#include <QFutureWatcher>
#include <QObject>

#include <filesystem>
#include <optional>

class TPackageSealCheck : public QObject {
    Q_OBJECT
public:
    // verifier (none: a signature cannot be checked) must outlive the check; requireSealed also
    // refuses an unsealed or unsigned package.
    TPackageSealCheck(TSignatureVerifier *verifier, bool requireSealed, QObject *parent = nullptr);
    // A check still going is stopped and waited for.
    ~TPackageSealCheck() override;

    // Checks the package at root, stopping a check that is still going.
    void Start(const std::filesystem::path &root);
    // Until its result has arrived here: a worker that has ended is still running until then.
    bool Running() const { return Pending; }
    // The last check's result; unsealed before the first and while one is going.
    const TSealCheck &Result() const { return Check; }
    const std::filesystem::path &Root() const { return CheckedRoot; }
    // Why nothing may be programmed now (a check still going, a damaged package, an unsealed one
    // where a seal is required), or empty.
    QString Refusal() const;
    // The line for page one: the progress, the summary, the refusal, or nothing.
    QString Text() const;
    // Why the set's files are not those checked; see TSealCheck::ChangedSince.
    QString ChangedSince(std::string_view set) const;

signals:
    // The text changed: the progress moved on, or the check ended.
    void TextChanged();

private:
    void Stop();

    TSignatureVerifier *Verifier;
    bool RequireSealed;
    QFutureWatcher<TSealCheck> Watcher;
    TSealCheck Check;
    std::filesystem::path CheckedRoot;
    int PerMille = 0;
    bool Pending = false;
    std::optional<THourglass> Hourglass;
};
