/*
 * Hashes a file with OpenSSL's SHA-256 in one pass over an open descriptor, and hashes byte arrays
 * held in memory. DigestFile opens without blocking and uses fstat on the open descriptor to check
 * that it is a regular file. It then feeds 1 MiB reads into an EVP context and reports each read's
 * byte count to progress. Size and modification time come from that same fstat, so they describe
 * the file that was actually read.
 */
#include "FileDigest.h"

#include <QCoreApplication>

#include <openssl/evp.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Lets unique_ptr release the EVP context on every return path of DigestFile.
struct TDigestContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using TDigestContext = std::unique_ptr<EVP_MD_CTX, TDigestContextFree>;

// QByteArray::toHex gives lower-case digits, two per byte, so a 32-byte SHA-256 becomes 64
// characters.
QString Hex(const unsigned char *digest, unsigned int length) {
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

// Closes the descriptor however DigestFile returns; a failed open leaves Fd negative, and then
// nothing is closed.
struct TFd {
    int Fd;
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

TFileDigest DigestFile(const std::filesystem::path &path,
                       const std::function<bool(uint64_t)> &progress) {
    TFileDigest result;
    // Without waiting: a pipe planted under a listed name must not hang the check.
    const TFd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.Fd < 0) {
        // Only ENOENT counts as missing; a permission error, for instance, sets Error and leaves
        // Missing false.
        result.Missing = errno == ENOENT;
        result.Error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    struct stat seen {};
    if (::fstat(file.Fd, &seen) != 0) {
        result.Error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    // The type is checked on the open descriptor, so a folder, pipe or device is refused before
    // anything is read from it.
    if (!S_ISREG(seen.st_mode)) {
        result.Error = QCoreApplication::translate("FileDigest", "not a regular file");
        return result;
    }
    ::posix_fadvise(file.Fd, 0, 0, POSIX_FADV_SEQUENTIAL);

    const TDigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        result.Error = QCoreApplication::translate("FileDigest", "SHA-256 is not available");
        return result;
    }
    std::vector<unsigned char> buffer(1 << 20);
    uint64_t total = 0;
    for (;;) {
        const ssize_t n = ::read(file.Fd, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.Error = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(n));
        total += uint64_t(n);
        // progress gets this read's byte count, not a running total; when it answers false, Sha256
        // stays empty and Size stays 0.
        if (progress && !progress(uint64_t(n))) {
            result.Cancelled = true;
            return result;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    result.Sha256 = Hex(digest, length);
    result.Size = total;
    // Example: 2 seconds and 5 nanoseconds give 2000000005.
    result.ModifiedNs = int64_t(seen.st_mtim.tv_sec) * 1'000'000'000 + seen.st_mtim.tv_nsec;
    return result;
}

QString DigestBytes(const QByteArray &bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &length, EVP_sha256(), nullptr);
    return Hex(digest, length);
}
