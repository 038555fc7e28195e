// Files the firmware tests lay out. Image headers are written byte by byte here, apart from the
// program's own header code, so a mistake there cannot cancel itself out in a test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct TTestImage {
    uint32_t High = 0;
    uint32_t Low = 0;
    uint32_t Major = 0, Minor = 0, Build = 0;
    // The file's size: at least 32 gives a whole header followed by zeros; fewer gives only the
    // header's first bytes.
    uintmax_t Size = 64;
};

void WriteImageFile(const std::filesystem::path &file, const TTestImage &image);
void WriteTextFile(const std::filesystem::path &file, const std::string &text);
// The number of file descriptors this process has open.
int OpenFileCount();
