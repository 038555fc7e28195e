// The package signature through GnuPG (GPGME). Verifying imports the trusted keyrings into a
// GnuPG home of its own, made for the one check and removed after it, so that the user's own
// keys and trust settings never decide; signing uses the user's own keys.
#pragma once

#include "TSignatures.h"

#include <QStringList>

class TGpgmeVerifier final : public TSignatureVerifier {
public:
    explicit TGpgmeVerifier(QStringList keyringFiles) : Keyrings(std::move(keyringFiles)) {}
    TSignatureCheck Verify(const QByteArray &signedText, const QByteArray &signature) override;

private:
    QStringList Keyrings;
};

class TGpgmeSigner final : public TSigner {
public:
    TSignatureMade Sign(const QByteArray &text, const QString &key) override;
};
