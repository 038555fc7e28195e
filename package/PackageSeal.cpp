/*
 * Writes and checks a package's seal: SHA256SUMS with one SHA-256 per file, optionally signed into
 * SHA256SUMS.sig. SealPackage takes the file list from PackageFiles::ListForSeal and hashes every
 * file through DigestFile. It formats the list with SealList::Write and signs it before anything
 * is written, then writes the files with WriteFileAtomically. CheckSeal reads both files with size
 * limits, parses the list, verifies the signature, looks for catalogue files the list leaves out,
 * and rehashes every entry, recording the size and modification time of each file that matches.
 * The TSealCheck methods turn that result into user sentences, a refusal to program, a later
 * change test and a run record.
 */
#include "PackageSeal.h"

#include "AtomicFile.h"
#include "FileDigest.h"
#include "PackageFiles.h"
#include "RegularFile.h"
#include "SealList.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString Said(const char *sentence) {
    return QCoreApplication::translate("PackageSeal", sentence);
}

QString Shown(const std::string &path) {
    return QString::fromUtf8(QByteArray::fromStdString(path));
}

// Converts the native path bytes with QFile's file-name decoding, the form used for QFile and
// WriteFileAtomically.
QString FilePath(const fs::path &path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// What lies at path itself, a link not followed: 0 when nothing does, else its st_mode.
mode_t OwnMode(const fs::path &path) {
    struct stat seen {};
    return ::lstat(path.c_str(), &seen) == 0 ? seen.st_mode : 0;
}

// Used only for the progress total; a missing or non-regular path counts as 0 bytes.
uint64_t SizeOf(const fs::path &path) {
    struct stat seen {};
    return ::stat(path.c_str(), &seen) == 0 && S_ISREG(seen.st_mode) ? uint64_t(seen.st_size) : 0;
}

// Progress over all files: each file's reading adds to what is done.
struct TProgressSum {
    // Refers to the caller's progress function, which must outlive the sum.
    const TSealProgress &Progress;
    uint64_t Total = 0;
    uint64_t Done = 0;
    // Each file gets a callback that adds its reads to Done and reports Done against the Total of
    // all files. Without progress it returns an empty function, and DigestFile then reports
    // nothing. The lambda captures this, so the sum must outlive each DigestFile call.
    std::function<bool(uint64_t)> PerFile() {
        if (!Progress)
            return {};
        return [this](uint64_t bytes) {
            Done += bytes;
            return Progress(Done, Total);
        };
    }
};

// Reads one of the seal's own files, refusing a link, a pipe or a folder planted under its name.
bool ReadSealFile(const fs::path &path, qint64 limit, QByteArray &bytes, QString &why) {
    // OwnMode uses lstat, so a link named like a seal file is refused rather than followed.
    const mode_t mode = OwnMode(path);
    if (!S_ISREG(mode)) {
        why = Said(QT_TRANSLATE_NOOP("PackageSeal", "%1 is not a regular file"))
                  .arg(Shown(path.filename().string()));
        return false;
    }
    QFile file;
    if (!RegularFile::Open(file, FilePath(path))) {
        why = Said(QT_TRANSLATE_NOOP("PackageSeal", "%1 cannot be read: %2"))
                  .arg(Shown(path.filename().string()), file.errorString());
        return false;
    }
    // Reading one byte past limit tells an oversized file from one of exactly limit bytes: with a
    // 16 MiB limit, a file of 16 MiB plus one byte is refused.
    bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        why = Said(QT_TRANSLATE_NOOP("PackageSeal", "%1 is larger than a seal can be"))
                  .arg(Shown(path.filename().string()));
        return false;
    }
    return true;
}

bool Inside(const fs::path &root, const fs::path &target) {
    const auto [end, rest] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return end == root.end();
}

} // namespace

bool HoldsSeal(const fs::path &root) {
    // Anything at either name counts, a link or a folder included, because OwnMode does not follow
    // links.
    return OwnMode(root / SealList::SumsFile) != 0 || OwnMode(root / SealList::SignatureFile) != 0;
}

TSealMade SealPackage(const fs::path &root, TSigner *signer, const QString &key,
                      const TSealProgress &progress) {
    TSealMade made;
    const PackageFiles::TListing listing = PackageFiles::ListForSeal(root);
    // Any refused file stops sealing before a byte is hashed, and all of the listing's reasons are
    // returned.
    if (!listing.Refused.isEmpty()) {
        made.Errors = listing.Refused;
        return made;
    }
    // A link or anything else planted under the seal's names is not written through.
    for (const char *own : {SealList::SumsFile, SealList::SignatureFile}) {
        // A name with nothing at it (0) or with a regular file may be written; every other kind
        // adds an error, and they are all reported together.
        const mode_t mode = OwnMode(root / own);
        if (mode != 0 && !S_ISREG(mode))
            made.Errors << Said(QT_TRANSLATE_NOOP("PackageSeal",
                                                  "%1 is there and is not a regular file; "
                                                  "remove it first"))
                               .arg(QLatin1String(own));
    }
    if (!made.Errors.isEmpty())
        return made;

    // Total is summed first, so every file's progress is reported against the size of the whole
    // package.
    TProgressSum sum{progress};
    for (const std::string &file : listing.Files)
        sum.Total += SizeOf(root / file);
    std::vector<SealList::TEntry> entries;
    for (const std::string &file : listing.Files) {
        const TFileDigest digest = DigestFile(root / file, sum.PerFile());
        if (digest.Cancelled) {
            made.Errors << Said(QT_TRANSLATE_NOOP("PackageSeal", "sealing was stopped"));
            return made;
        }
        if (!digest.Error.isEmpty()) {
            made.Errors << Said(QT_TRANSLATE_NOOP("PackageSeal", "%1 cannot be read: %2"))
                               .arg(Shown(file), digest.Error);
            // An unreadable file does not stop the loop, so every unreadable file is reported;
            // once any is, nothing is written.
            continue;
        }
        entries.push_back({file, digest.Sha256});
    }
    if (!made.Errors.isEmpty())
        return made;
    const QByteArray text = SealList::Write(entries);

    // Signing comes before any write, so a refused signature leaves the existing SHA256SUMS and
    // SHA256SUMS.sig untouched.
    TSignatureMade signature;
    if (signer != nullptr) {
        signature = signer->Sign(text, key);
        if (!signature.Error.isEmpty()) {
            made.Errors << Said(QT_TRANSLATE_NOOP("PackageSeal", "SHA256SUMS cannot be signed: %1"))
                               .arg(signature.Error);
            return made;
        }
    }
    // SHA256SUMS is written before the signature; when this write reports an error, the signature
    // file is not touched.
    if (const QString error = WriteFileAtomically(FilePath(root / SealList::SumsFile), text);
        !error.isEmpty()) {
        made.Errors << error;
        return made;
    }
    made.Files = int(entries.size());
    const fs::path sigPath = root / SealList::SignatureFile;
    if (signer != nullptr) {
        if (const QString error = WriteFileAtomically(FilePath(sigPath), signature.Signature);
            !error.isEmpty()) {
            // An old signature would not sign the new list.
            std::error_code ignored;
            // A removal error is ignored here, and the write error is the one reported.
            fs::remove(sigPath, ignored);
            made.Errors << error;
            return made;
        }
        made.Signed = true;
        made.Fingerprint = signature.Fingerprint;
    } else if (OwnMode(sigPath) != 0) {
        // Without a signer, a leftover SHA256SUMS.sig would not match the new list; a failed
        // removal is reported as an error even though SHA256SUMS is already written and Files is
        // set.
        std::error_code error;
        fs::remove(sigPath, error);
        if (error)
            made.Errors << Said(QT_TRANSLATE_NOOP("PackageSeal",
                                                  "the old SHA256SUMS.sig, which does not sign "
                                                  "the new list, cannot be removed: %1"))
                               .arg(QString::fromStdString(error.message()));
        else
            made.OldSignatureRemoved = true;
    }
    return made;
}

TSealCheck CheckSeal(const fs::path &root, TSignatureVerifier *verifier,
                     const TSealProgress &progress) {
    TSealCheck check;
    const fs::path sumsPath = root / SealList::SumsFile;
    const fs::path sigPath = root / SealList::SignatureFile;
    // Signed only says something is at the signature's name, of whatever kind; ReadSealFile checks
    // its kind below.
    check.Signed = OwnMode(sigPath) != 0;
    // With neither SHA256SUMS nor a signature present, State stays Unsealed and there are no
    // faults.
    if (OwnMode(sumsPath) == 0) {
        if (check.Signed) {
            check.State = TSealCheck::TState::Damaged;
            check.Faults << Said(QT_TRANSLATE_NOOP("PackageSeal", "SHA256SUMS.sig is there, but "
                                                                  "not the SHA256SUMS it signs"));
        }
        return check;
    }

    QByteArray sums;
    QString why;
    // A 16 MiB cap applies to the list; a link, pipe or folder at its name, or a larger file,
    // makes the package Damaged.
    if (!ReadSealFile(sumsPath, 16 << 20, sums, why)) {
        check.State = TSealCheck::TState::Damaged;
        check.Faults << why;
        return check;
    }
    // The digest is taken from the very bytes that are parsed and verified, so it names exactly
    // the list that was checked.
    check.Digest = DigestBytes(sums);
    const SealList::TRead list = SealList::Read(sums);
    if (!list.Error.isEmpty()) {
        check.State = TSealCheck::TState::Damaged;
        check.Faults << Said(QT_TRANSLATE_NOOP("PackageSeal", "SHA256SUMS cannot be read: %1"))
                            .arg(list.Error);
        return check;
    }

    // A signature that cannot be read, cannot be checked or is refused adds one fault, but the
    // files are still checked, so every fault is listed.
    if (check.Signed) {
        QByteArray signature;
        if (!ReadSealFile(sigPath, 1 << 20, signature, why))
            check.Signature.Why = why;
        else if (verifier == nullptr)
            check.Signature.Why =
                Said(QT_TRANSLATE_NOOP("PackageSeal", "the signature cannot be checked here"));
        else
            check.Signature = verifier->Verify(sums, signature);
        if (!check.Signature.Good)
            check.Faults << Said(QT_TRANSLATE_NOOP("PackageSeal", "the signature is refused: %1"))
                                .arg(check.Signature.Why);
    }

    std::set<std::string> listed;
    for (const SealList::TEntry &entry : list.Entries)
        listed.insert(entry.Path);
    // Catalogue paths and listed paths are compared as strings; both are relative and "/"
    // separated.
    for (const std::string &file : PackageFiles::CatalogueFiles(root))
        if (!listed.contains(file))
            check.Faults << Said(QT_TRANSLATE_NOOP("PackageSeal", "%1 is not listed in SHA256SUMS"))
                                .arg(Shown(file));

    std::error_code error;
    // If root cannot be canonicalised, the leads-out test below is skipped and each entry is only
    // hashed.
    const fs::path home = fs::canonical(root, error);
    TProgressSum sum{progress};
    for (const SealList::TEntry &entry : list.Entries)
        sum.Total += SizeOf(root / entry.Path);
    for (const SealList::TEntry &entry : list.Entries) {
        const fs::path path = root / entry.Path;
        std::error_code pathError;
        const fs::path target = fs::weakly_canonical(path, pathError);
        // An entry whose resolved path lies outside the package, through a link for instance, is a
        // fault and is not read.
        if (!error && !pathError && !Inside(home, target)) {
            check.Faults << Said(QT_TRANSLATE_NOOP("PackageSeal",
                                                   "%1 leads out of the package (to %2)"))
                                .arg(Shown(entry.Path), FilePath(target));
            continue;
        }
        const TFileDigest digest = DigestFile(path, sum.PerFile());
        if (digest.Cancelled) {
            check.State = TSealCheck::TState::Cancelled;
            return check;
        }
        // Tested in this order: missing, unreadable, changed hash. Only a matching file goes into
        // Seen, with the size and time DigestFile saw.
        if (digest.Missing)
            check.Faults
                << Said(QT_TRANSLATE_NOOP("PackageSeal", "%1 is missing")).arg(Shown(entry.Path));
        else if (!digest.Error.isEmpty())
            check.Faults << Said(QT_TRANSLATE_NOOP("PackageSeal", "%1 cannot be read: %2"))
                                .arg(Shown(entry.Path), digest.Error);
        else if (digest.Sha256 != entry.Sha256)
            check.Faults << Said(QT_TRANSLATE_NOOP("PackageSeal",
                                                   "%1 has changed: its SHA-256 is not the "
                                                   "sealed one"))
                                .arg(Shown(entry.Path));
        else
            check.Seen.push_back({entry.Path, digest.Size, digest.ModifiedNs});
    }
    // Files counts the list's entries even when some of them failed; State is Intact only when no
    // step added a fault.
    check.Files = int(list.Entries.size());
    check.State = check.Faults.isEmpty() ? TSealCheck::TState::Intact : TSealCheck::TState::Damaged;
    return check;
}

QString TSealCheck::Summary() const {
    switch (State) {
    case TState::Unsealed:
    case TState::Cancelled:
        return {};
    case TState::Intact:
        if (Signature.Good)
            return Said(QT_TRANSLATE_NOOP("PackageSeal",
                                          "Package sealed: %1 files checked; signed by %2 (%3)"))
                .arg(Files)
                .arg(Signature.Signer, Signature.Fingerprint);
        return Said(
                   QT_TRANSLATE_NOOP("PackageSeal", "Package sealed: %1 files checked; not signed"))
            .arg(Files);
    // Damaged leaves the switch and returns the line with the faults.
    case TState::Damaged:
        break;
    }
    return Said(QT_TRANSLATE_NOOP("PackageSeal", "The package fails its seal check: %1"))
        .arg(Faults.join(QStringLiteral("; ")));
}

// Damaged and Cancelled always refuse; requireSealed also refuses an unsealed package and an
// intact one whose signature is not good.
QString TSealCheck::Refusal(bool requireSealed) const {
    switch (State) {
    case TState::Damaged:
        return Said(QT_TRANSLATE_NOOP("PackageSeal", "Nothing is programmed from this package: "
                                                     "it fails its seal check: %1"))
            .arg(Faults.join(QStringLiteral("; ")));
    case TState::Cancelled:
        return Said(QT_TRANSLATE_NOOP("PackageSeal",
                                      "Nothing is programmed from this package: its seal has not "
                                      "been checked to the end."));
    case TState::Unsealed:
        if (requireSealed)
            return Said(QT_TRANSLATE_NOOP("PackageSeal",
                                          "Nothing is programmed from this package: it is not "
                                          "sealed (it carries no SHA256SUMS), and only a sealed, "
                                          "signed package may be used."));
        return {};
    case TState::Intact:
        if (requireSealed && !Signature.Good)
            return Said(QT_TRANSLATE_NOOP("PackageSeal",
                                          "Nothing is programmed from this package: its seal is "
                                          "not signed (it carries no SHA256SUMS.sig), and only a "
                                          "sealed, signed package may be used."));
        return {};
    }
    return {};
}

// Only in an intact check does Seen hold every listed file, so every other state answers empty.
QString TSealCheck::ChangedSince(const fs::path &root, std::string_view setToken) const {
    if (State != TState::Intact)
        return {};
    QStringList changed;
    for (const TSeenFile &file : Seen) {
        if (!PackageFiles::InSetFolder(file.Path, setToken))
            continue;
        struct stat now {};
        // stat follows links, as the check's reading did. A file that is gone or unreadable fails
        // stat and counts as changed, and so does any difference in size or in nanosecond
        // modification time.
        if (::stat((root / file.Path).c_str(), &now) != 0 || uint64_t(now.st_size) != file.Size ||
            int64_t(now.st_mtim.tv_sec) * 1'000'000'000 + now.st_mtim.tv_nsec != file.ModifiedNs)
            changed << Shown(file.Path);
    }
    // An image or ini put into the set's folder since the check may be what the library reads.
    for (const std::string &file : PackageFiles::CatalogueFiles(root))
        if (PackageFiles::InSetFolder(file, setToken) &&
            std::none_of(Seen.begin(), Seen.end(),
                         [&file](const TSeenFile &seen) { return seen.Path == file; }))
            changed << Shown(file);
    if (changed.isEmpty())
        return {};
    return Said(QT_TRANSLATE_NOOP("PackageSeal", "the package changed during the run (%1)"))
        .arg(changed.join(QStringLiteral(", ")));
}

// An empty record stands for an unsealed run; the signer's fingerprint and name are kept only when
// the signature was good.
TSealRecord TSealCheck::Record() const {
    if (State != TState::Intact)
        return {};
    return {true, Digest, Files, Signature.Good ? Signature.Fingerprint : QString(),
            Signature.Good ? Signature.Signer : QString()};
}
