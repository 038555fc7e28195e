/*
 * Verifies and makes the detached OpenPGP signature through GPGME. Verify builds a separate GnuPG
 * home in a temporary folder and writes a gpg.conf there. It points a context at that home with
 * MakeContext, imports every keyring file into it, then checks the signature against the signed
 * text, turning the first failing signature's status into a sentence in Why. Sign uses a context
 * on the user's default home, requires the key name to match exactly one secret key, and returns a
 * binary detached signature. The unique_ptr aliases release each GPGME object on every return
 * path.
 */
#include "TGpgmeSignatures.h"

#include "RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gpgme.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// Translates sentence in the PackageSignature context; the literals passed here are marked by
// QT_TRANSLATE_NOOP under that same context, so the translation tools find them.
QString Said(const char *sentence) {
    return QCoreApplication::translate("PackageSignature", sentence);
}

QString GpgError(gpgme_error_t error) {
    return QString::fromLocal8Bit(gpgme_strerror(error));
}

// Deleters that let std::unique_ptr hand each GPGME object back to its own release call, so every
// early return below frees the context, data buffers and keys.
struct TContextFree {
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
using TContext = std::unique_ptr<gpgme_context, TContextFree>;
struct TDataFree {
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
using TData = std::unique_ptr<gpgme_data, TDataFree>;
struct TKeyFree {
    void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
};
using TKey = std::unique_ptr<_gpgme_key, TKeyFree>;

// A context for OpenPGP, in home when given; why it cannot be made otherwise.
TContext MakeContext(const QByteArray &home, QString &why) {
    // GPGME must be initialised by gpgme_check_version before the first context is made; a null
    // argument asks for no minimum version.
    gpgme_check_version(nullptr);
    gpgme_ctx_t raw = nullptr;
    if (const gpgme_error_t error = gpgme_new(&raw); error != 0) {
        why = Said(QT_TRANSLATE_NOOP("PackageSignature", "GnuPG cannot be used: %1"))
                  .arg(GpgError(error));
        return {};
    }
    TContext context(raw);
    gpgme_error_t error = gpgme_set_protocol(raw, GPGME_PROTOCOL_OpenPGP);
    // An empty home leaves the engine on its default home, the user's own, which Sign relies on;
    // Verify passes its temporary folder.
    if (error == 0 && !home.isEmpty())
        error = gpgme_ctx_set_engine_info(raw, GPGME_PROTOCOL_OpenPGP, nullptr, home.constData());
    if (error != 0) {
        why = Said(QT_TRANSLATE_NOOP("PackageSignature", "GnuPG cannot be used: %1"))
                  .arg(GpgError(error));
        return {};
    }
    return context;
}

// With the copy flag 0, GPGME reads bytes in place rather than copying them, so the QByteArray
// must outlive the returned data; a null result means the data object could not be made.
TData MemoryData(const QByteArray &bytes) {
    gpgme_data_t raw = nullptr;
    if (gpgme_data_new_from_mem(&raw, bytes.constData(), size_t(bytes.size()), 0) != 0)
        return {};
    return TData(raw);
}

// The first user id of the key with that fingerprint, looked up in the context's home; empty when
// the fingerprint is null, the key is not found or it has no user id.
QString UserId(gpgme_ctx_t context, const char *fingerprint) {
    gpgme_key_t raw = nullptr;
    if (fingerprint == nullptr || gpgme_get_key(context, fingerprint, &raw, 0) != 0)
        return {};
    const TKey key(raw);
    return key->uids != nullptr && key->uids->uid != nullptr ? QString::fromUtf8(key->uids->uid)
                                                             : QString();
}

} // namespace

TSignatureCheck TGpgmeVerifier::Verify(const QByteArray &signedText, const QByteArray &signature) {
    TSignatureCheck check;
    // A home of the check's own: only the trusted keyrings are in it, and nothing is kept.
    const QTemporaryDir home;
    if (!home.isValid()) {
        check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature",
                                           "no folder can be made to check the signature in: %1"))
                        .arg(home.errorString());
        return check;
    }
    // The keyrings are the trust: whoever put a key there trusts it, as gpgv does.
    QFile conf(home.filePath(QStringLiteral("gpg.conf")));
    // The flush puts the line into the file before the context's engine reads the home; any
    // failure is reported with the same sentence as a folder that cannot be made.
    if (!conf.open(QIODevice::WriteOnly) || conf.write("trust-model always\n") < 0 ||
        !conf.flush()) {
        check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature",
                                           "no folder can be made to check the signature in: %1"))
                        .arg(conf.errorString());
        return check;
    }
    conf.close();
    // QFile::encodeName gives the path in the file system's 8-bit encoding; on failure MakeContext
    // has already filled check.Why.
    const TContext context = MakeContext(QFile::encodeName(home.path()), check.Why);
    if (!context)
        return check;

    // Counts the keys GnuPG considered across all keyrings, so an unknown signing key is reported
    // as an empty trusted keyring when the count is 0, even if keyring files exist but hold no
    // key.
    int imported = 0;
    for (const QString &keyring : Keyrings) {
        QFile file;
        if (!RegularFile::Open(file, keyring)) {
            // errno is taken at once, before the translation calls below can change it; EINVAL is
            // reported as a file that is not regular.
            const int error = errno;
            check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature",
                                               "the trusted keys in %1 cannot be read: %2"))
                            .arg(keyring, error == EINVAL
                                              ? Said(QT_TRANSLATE_NOOP("PackageSignature",
                                                                       "it is not a regular file"))
                                              : QString::fromLocal8Bit(std::strerror(error)));
            return check;
        }
        // At most 64 << 20 bytes (64 MiB) are read from each keyring; anything after that is not
        // imported.
        const QByteArray keys = file.read(64 << 20);
        const TData data = MemoryData(keys);
        // A keyring that cannot be imported stops the whole check instead of being skipped.
        if (!data || gpgme_op_import(context.get(), data.get()) != 0) {
            check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature",
                                               "the trusted keys in %1 cannot be read as OpenPGP "
                                               "keys"))
                            .arg(keyring);
            return check;
        }
        if (const gpgme_import_result_t result = gpgme_op_import_result(context.get()))
            imported += result->considered;
    }

    const TData sig = MemoryData(signature);
    const TData text = MemoryData(signedText);
    if (!sig || !text) {
        check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature", "out of memory"));
        return check;
    }
    // The signature and the signed text are given separately and the plain-text output is null,
    // which makes this a detached-signature check.
    if (const gpgme_error_t error = gpgme_op_verify(context.get(), sig.get(), text.get(), nullptr);
        error != 0) {
        check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature", "the signature cannot be read: %1"))
                        .arg(GpgError(error));
        return check;
    }
    const gpgme_verify_result_t result = gpgme_op_verify_result(context.get());
    // A verify call that succeeds can still report no signature at all; that is refused rather
    // than taken as good.
    if (result == nullptr || result->signatures == nullptr) {
        check.Why =
            Said(QT_TRANSLATE_NOOP("PackageSignature", "SHA256SUMS.sig holds no signature"));
        return check;
    }
    // One signature is made by seal; every signature the file holds must be good.
    for (gpgme_signature_t one = result->signatures; one != nullptr; one = one->next) {
        // Fingerprint and Signer are overwritten for each signature, so on refusal they name the
        // one that failed and, when all pass, the last one. Example: a good signature followed by
        // one with GPG_ERR_NO_PUBKEY returns the second's fingerprint with the not-trusted
        // sentence.
        check.Fingerprint = QString::fromLatin1(one->fpr != nullptr ? one->fpr : "");
        check.Signer = UserId(context.get(), one->fpr);
        switch (gpgme_err_code(one->status)) {
        case GPG_ERR_NO_ERROR:
            // A valid status can still come from a key whose summary marks it revoked; that is
            // refused too.
            if ((one->summary & GPGME_SIGSUM_KEY_REVOKED) != 0)
                check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature",
                                                   "the signing key %1 has been revoked"))
                                .arg(check.Fingerprint);
            break;
        case GPG_ERR_NO_PUBKEY:
            check.Why = (imported == 0
                             ? Said(QT_TRANSLATE_NOOP("PackageSignature",
                                                      "it is signed by the key %1, and no key "
                                                      "is trusted (the trusted keyring is empty)"))
                             : Said(QT_TRANSLATE_NOOP("PackageSignature",
                                                      "it is signed by the key %1, which is not "
                                                      "among the trusted keys")))
                            .arg(check.Fingerprint);
            break;
        case GPG_ERR_KEY_EXPIRED:
            check.Why =
                Said(QT_TRANSLATE_NOOP("PackageSignature", "the signing key %1 has expired"))
                    .arg(check.Fingerprint);
            break;
        case GPG_ERR_SIG_EXPIRED:
            check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature", "the signature has expired"));
            break;
        case GPG_ERR_CERT_REVOKED:
            check.Why =
                Said(QT_TRANSLATE_NOOP("PackageSignature", "the signing key %1 has been revoked"))
                    .arg(check.Fingerprint);
            break;
        case GPG_ERR_BAD_SIGNATURE:
            check.Why = Said(
                QT_TRANSLATE_NOOP("PackageSignature", "the signature does not match SHA256SUMS"));
            break;
        default:
            check.Why = Said(QT_TRANSLATE_NOOP("PackageSignature", "the signature is refused: %1"))
                            .arg(GpgError(one->status));
            break;
        }
        // The first refused signature ends the loop; Good is set only after every signature has
        // passed.
        if (!check.Why.isEmpty())
            return check;
    }
    check.Good = true;
    return check;
}

TSignatureMade TGpgmeSigner::Sign(const QByteArray &text, const QString &key) {
    TSignatureMade made;
    // An empty home selects the user's default GnuPG home, so the user's own secret keys are
    // searched.
    const TContext context = MakeContext({}, made.Error);
    if (!context)
        return made;
    // Exactly one secret key must answer to the name: signing with a guess is no seal.
    std::vector<TKey> found;
    const QByteArray pattern = key.toUtf8();
    // The last argument 1 lists secret keys only; keys are collected until keylist_next reports an
    // error, normally the end of the list, and keylist_end runs whatever happened.
    gpgme_error_t error = gpgme_op_keylist_start(context.get(), pattern.constData(), 1);
    for (gpgme_key_t raw = nullptr; error == 0 && gpgme_op_keylist_next(context.get(), &raw) == 0;)
        found.emplace_back(raw);
    gpgme_op_keylist_end(context.get());
    if (found.empty()) {
        made.Error =
            Said(QT_TRANSLATE_NOOP("PackageSignature", "no secret key of yours is %1")).arg(key);
        return made;
    }
    // Example: a user id matched by 2 secret keys gives "<key> names 2 secret keys; give the
    // fingerprint of one".
    if (found.size() > 1) {
        made.Error = Said(QT_TRANSLATE_NOOP("PackageSignature",
                                            "%1 names %2 secret keys; give the fingerprint of "
                                            "one"))
                         .arg(key)
                         .arg(found.size());
        return made;
    }
    gpgme_signers_add(context.get(), found.front().get());
    // Armor off gives a binary signature, as TSignatureMade::Signature holds.
    gpgme_set_armor(context.get(), 0);
    const TData in = MemoryData(text);
    gpgme_data_t rawOut = nullptr;
    if (!in || gpgme_data_new(&rawOut) != 0) {
        made.Error = Said(QT_TRANSLATE_NOOP("PackageSignature", "out of memory"));
        return made;
    }
    TData out(rawOut);
    // Detach mode writes only the signature into out, not the text.
    error = gpgme_op_sign(context.get(), in.get(), out.get(), GPGME_SIG_MODE_DETACH);
    const gpgme_sign_result_t result = gpgme_op_sign_result(context.get());
    // When signing reports success but lists no signature, a general GPG error supplies the text
    // of the sentence.
    if (error != 0 || result == nullptr || result->signatures == nullptr) {
        made.Error = Said(QT_TRANSLATE_NOOP("PackageSignature", "GnuPG did not sign: %1"))
                         .arg(GpgError(error != 0 ? error : gpgme_error(GPG_ERR_GENERAL)));
        return made;
    }
    // Only the first signature's fingerprint is kept; a single signer was added above.
    made.Fingerprint = QString::fromLatin1(result->signatures->fpr);
    size_t length = 0;
    // out.release() hands the buffer to this call so TData does not release it again; the bytes
    // are copied into the QByteArray, then freed with gpgme_free.
    char *bytes = gpgme_data_release_and_get_mem(out.release(), &length);
    made.Signature = QByteArray(bytes, qsizetype(length));
    gpgme_free(bytes);
    return made;
}
