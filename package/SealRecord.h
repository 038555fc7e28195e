// What a run's record keeps of the package's seal: which list was checked and who signed it.
#pragma once

#include <QString>

struct TSealRecord {
    // The package carried SHA256SUMS and it checked out; false: unsealed.
    bool Sealed = false;
    // The SHA-256 of SHA256SUMS, lower-case hexadecimal.
    QString Digest;
    int Files = 0;
    // The signer's fingerprint and user id; empty when the list is not signed.
    QString Fingerprint;
    QString Signer;
    friend bool operator==(const TSealRecord &, const TSealRecord &) = default;
};
