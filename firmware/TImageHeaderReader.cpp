#include "TImageHeaderReader.h"

#include "TImageReadError.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A sentence about the image, in the translators' context "ImageHeaderReader".
TUserText Said(const char *sentence, std::vector<TUserText> arguments) {
    return TUserText("ImageHeaderReader", sentence, std::move(arguments));
}

} // namespace

TImageHeader TImageHeaderReader::Read(const std::filesystem::path &file) const {
    // Non-blocking only so that a file swapped for a pipe after it was listed cannot hang the
    // list; it changes nothing for a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        throw TImageReadError(
            file, Said(VELMORA_TRANSLATE_NOOP("ImageHeaderReader", "Cannot open the firmware image "
                                                                   "\"%1\": %2."),
                       {file.string(), std::strerror(error)}));
    }

    std::array<unsigned char, TImageHeader::Size> bytes{};
    size_t got = 0;
    int error = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0) {
            break; // the file ends before its header does
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    ::close(fd);

    if (error != 0)
        throw TImageReadError(
            file, Said(VELMORA_TRANSLATE_NOOP("ImageHeaderReader", "Cannot read the firmware image "
                                                                   "\"%1\": %2."),
                       {file.string(), std::strerror(error)}));
    if (got < bytes.size())
        throw TImageReadError(
            file, Said(VELMORA_TRANSLATE_NOOP("ImageHeaderReader",
                                              "Cannot read the firmware image \"%1\": it ends "
                                              "after %2 of the %3 header bytes."),
                       {file.string(), std::to_string(got), std::to_string(bytes.size())}));
    return TImageHeader::Parse(bytes);
}
