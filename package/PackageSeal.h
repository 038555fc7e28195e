// Sealing a package folder and checking a sealed one. A package that carries SHA256SUMS is whole
// when every file listed there has its hash, when no image or ini that the catalogue reads is left
// unlisted, and when SHA256SUMS.sig, if it is there, is a good signature by a trusted key. A
// package without SHA256SUMS is unsealed and is used as it always was.
#pragma once

#include "SealRecord.h"
#include "TSignatures.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Told the bytes read so far and the bytes to read in all; answers false to stop the check.
using TSealProgress = std::function<bool(uint64_t done, uint64_t total)>;

struct TSealMade {
    int Files = 0;
    bool Signed = false;
    QString Fingerprint;
    // The old SHA256SUMS.sig was removed: the new list is not signed.
    bool OldSignatureRemoved = false;
    // Why nothing (or no signature) was written, one sentence each; empty when it all was.
    QStringList Errors;
};

// Writes root/SHA256SUMS for every regular file of the package, and with signer and key also
// root/SHA256SUMS.sig. Nothing is written when a file stands in the way (see
// PackageFiles::ListForSeal) or cannot be read; without a signer an old signature is removed,
// since it no longer signs the list.
TSealMade SealPackage(const std::filesystem::path &root, TSigner *signer, const QString &key,
                      const TSealProgress &progress = {});

// A file as it was when the check read it.
struct TSeenFile {
    std::string Path;
    uint64_t Size = 0;
    int64_t ModifiedNs = 0;
};

struct TSealCheck {
    enum class TState { Unsealed, Intact, Damaged, Cancelled };
    TState State = TState::Unsealed;
    // Files listed and checked.
    int Files = 0;
    // The SHA-256 of SHA256SUMS itself: which list was checked.
    QString Digest;
    bool Signed = false; // SHA256SUMS.sig is there
    TSignatureCheck Signature;
    // What is wrong, one sentence per file or reason: missing, changed, unlisted, the signature.
    QStringList Faults;
    std::vector<TSeenFile> Seen;

    bool Sealed() const { return State == TState::Intact || State == TState::Damaged; }
    // The line for page one and the CLI: "Package sealed: N files checked; signed by <name>
    // (<fingerprint>)", the faults, or nothing for an unsealed package.
    QString Summary() const;
    // Why nothing may be programmed from the package, or empty when it may. requireSealed also
    // refuses an unsealed or unsigned package.
    QString Refusal(bool requireSealed) const;
    // Why a device may not be programmed from the set folder setToken names (a FirmwareDirectory
    // token) because a file of it is no longer as it was checked: its size or modification time
    // differs, it is gone, or an image or ini the catalogue reads has come into the folder. Empty
    // when nothing changed, and for an unsealed package.
    QString ChangedSince(const std::filesystem::path &root, std::string_view setToken) const;
    // What a run's record keeps of it: unsealed unless the package is sealed and intact.
    TSealRecord Record() const;
};

// Checks the package at root; verifier checks the signature, when there is one (none: a signature
// that is there cannot be checked, which fails the check).
TSealCheck CheckSeal(const std::filesystem::path &root, TSignatureVerifier *verifier,
                     const TSealProgress &progress = {});

// Whether root holds a seal at all (SHA256SUMS or SHA256SUMS.sig, whatever they are): without
// one, there is nothing to check and nothing to wait for.
bool HoldsSeal(const std::filesystem::path &root);
