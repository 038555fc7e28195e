// Reads the header of one firmware image file. The version lookup reads every image through
// one of these, so a test can step in around the real read (for instance to change the file
// just before it is opened) while the reading itself stays the real one.
#pragma once

#include "ImageHeader.h"

#include <filesystem>

class TImageHeaderReader {
public:
    virtual ~TImageHeaderReader() = default;

    // Opens the file read-only (without keeping others from reading or writing it), reads its
    // first 32 bytes and closes it again on every path. Throws TImageReadError, after the file
    // is closed, when it cannot be opened or read or holds fewer than 32 bytes.
    virtual TImageHeader Read(const std::filesystem::path &file) const;
};
