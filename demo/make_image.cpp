// Makes a firmware image for the demo package: the 32-byte header that names the product and
// the version, followed by a deterministic payload, so the package is rebuilt byte for byte.
//
// Usage: velmora-make-image OUT HIGH LOW MAJOR MINOR BUILD [PAYLOAD_BYTES]
// Numbers are decimal or, with a 0x prefix, hexadecimal.
#include "ImageHeader.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr char Magic[16] = {'V', 'E', 'L', 'M', 'O', 'R', 'A', ' ',
                            'F', 'I', 'R', 'M', 'W', 'A', 'R', 'E'};
constexpr unsigned long DefaultPayload = 4096;
constexpr unsigned long MaxPayload = 64ul * 1024 * 1024;

bool ReadNumber(const char *text, const char *what, unsigned long max, unsigned long &value) {
    errno = 0;
    char *end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 0);
    if (*text == '\0' || *text == '-' || *end != '\0' || errno != 0 || parsed > max) {
        std::fprintf(stderr, "velmora-make-image: %s must be a number from 0 to %lu, not \"%s\"\n",
                     what, max, text);
        return false;
    }
    value = static_cast<unsigned long>(parsed);
    return true;
}

void PutLittleEndian(std::vector<unsigned char> &bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr,
                     "Usage: velmora-make-image OUT HIGH LOW MAJOR MINOR BUILD [PAYLOAD_BYTES]\n"
                     "Writes a firmware image for the product number HIGH:LOW with version\n"
                     "MAJOR.MINOR.BUILD and PAYLOAD_BYTES (default %lu) of payload.\n",
                     DefaultPayload);
        return 2;
    }
    unsigned long high = 0, low = 0, major = 0, minor = 0, build = 0, payload = DefaultPayload;
    if (!ReadNumber(argv[2], "HIGH", 0xFFFFFFFFul, high) ||
        !ReadNumber(argv[3], "LOW", 0xFFFFFFFFul, low) ||
        !ReadNumber(argv[4], "MAJOR", 0xFF, major) || !ReadNumber(argv[5], "MINOR", 0xFF, minor) ||
        !ReadNumber(argv[6], "BUILD", 0xFFFF, build) ||
        (argc == 8 && !ReadNumber(argv[7], "PAYLOAD_BYTES", MaxPayload, payload)))
        return 2;

    TImageHeader header;
    header.ProductHigh = static_cast<int32_t>(high);
    header.ProductLow = static_cast<int32_t>(low);
    header.Version = TImageHeader::MakeVersion(major, minor, build);

    const auto headerBytes = header.Bytes();
    std::vector<unsigned char> image(headerBytes.begin(), headerBytes.end());
    std::memcpy(image.data(), Magic, sizeof Magic);
    PutLittleEndian(image, 28, static_cast<uint32_t>(payload));

    // The payload is noise from a generator seeded by the header, the same on every build.
    uint32_t state = static_cast<uint32_t>(low ^ (high << 7) ^ header.Version) | 1u;
    image.reserve(image.size() + payload);
    for (unsigned long i = 0; i < payload; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        image.push_back(static_cast<unsigned char>(state));
    }

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "velmora-make-image: cannot write %s: %s\n", argv[1],
                     std::strerror(errno));
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
