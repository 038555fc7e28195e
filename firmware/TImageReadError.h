// A firmware image that could not be opened or holds fewer bytes than its header needs.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

class TImageReadError : public std::runtime_error {
public:
    TImageReadError(const std::filesystem::path &file, const std::string &message)
        : std::runtime_error(message), File(file) {}
    const std::filesystem::path &Path() const { return File; }

private:
    std::filesystem::path File;
};
