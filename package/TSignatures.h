// Making and checking the detached OpenPGP signature of a package's SHA256SUMS. Behind this
// interface so that the seal's rules are tested without keys; TGpgmeSignatures is GnuPG's.
#pragma once

#include <QByteArray>
#include <QString>

struct TSignatureCheck {
    // The signature is good and made by one of the trusted keys.
    bool Good = false;
    // The signer's user id ("Name <mail>") and fingerprint, as far as they are known.
    QString Signer;
    QString Fingerprint;
    // Why the signature is refused, as a sentence part ("the signing key has expired"); empty
    // when it is good.
    QString Why;
};

class TSignatureVerifier {
public:
    virtual ~TSignatureVerifier() = default;
    virtual TSignatureCheck Verify(const QByteArray &signedText, const QByteArray &signature) = 0;
};

struct TSignatureMade {
    QByteArray Signature; // binary, detached
    QString Fingerprint;
    // Why nothing was signed; empty when Signature holds the signature.
    QString Error;
};

class TSigner {
public:
    virtual ~TSigner() = default;
    // key: a fingerprint, key id or user id of a secret key of the user's.
    virtual TSignatureMade Sign(const QByteArray &text, const QString &key) = 0;
};
