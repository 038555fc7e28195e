// A firmware image that could not be opened or holds fewer bytes than its header needs.
#pragma once

#include <filesystem>

#include "UserText.h"

class TImageReadError : public TUserError {
public:
    TImageReadError(const std::filesystem::path &file, TUserText message)
        : TUserError(std::move(message)), File(file) {}
    const std::filesystem::path &Path() const { return File; }

private:
    std::filesystem::path File;
};
