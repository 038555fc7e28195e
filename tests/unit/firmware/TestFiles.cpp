/*
 * Writes test files, creating parent folders first: image files whose 32-byte header is assembled
 * here, plain text files, and a count of the process's open descriptors taken from /proc/self/fd.
 * Each writer truncates the file and throws when the stream has failed after closing.
 */
#include "TestFiles.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Stores the value low byte first: 0x73 at offset 16 becomes 0x73, 0, 0, 0.
void Put(std::array<unsigned char, 32> &bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
    bytes[at + 2] = static_cast<unsigned char>((value >> 16) & 0xFF);
    bytes[at + 3] = static_cast<unsigned char>((value >> 24) & 0xFF);
}

} // namespace

void WriteImageFile(const fs::path &file, const TTestImage &image) {
    std::array<unsigned char, 32> bytes{};
    // The bytes the header leaves unexamined carry noise, not zeros.
    for (size_t i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(0xA0 + i);
    Put(bytes, 16, image.High);
    Put(bytes, 20, image.Low);
    // Major goes in the top byte, minor in the next, build in the low bits: 5, 2, 0x3A gives
    // 0x0502003A.
    Put(bytes, 24, image.Major << 24 | image.Minor << 16 | image.Build);
    Put(bytes, 28, 0xDEADBEEF);

    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const auto headerBytes = static_cast<std::streamsize>(std::min<uintmax_t>(image.Size, 32));
    out.write(reinterpret_cast<const char *>(bytes.data()), headerBytes);
    out.close();
    // Checking after close also catches a write that failed only when flushed.
    if (!out)
        throw std::runtime_error("Cannot write " + file.string());
    if (image.Size > 32)
        fs::resize_file(file, image.Size); // sparse beyond the header
}

void WriteTextFile(const fs::path &file, const std::string &text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("Cannot write " + file.string());
}

int OpenFileCount() {
    int count = 0;
    for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
