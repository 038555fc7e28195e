// The process's current directory, which the firmware package is read from and which the
// flash libraries see during a programming call.
#pragma once

#include <filesystem>

namespace TCurrentDirectory {
std::filesystem::path Get();
// Throws std::filesystem::filesystem_error when the directory cannot be entered.
void Set(const std::filesystem::path &directory);
} // namespace TCurrentDirectory

// Returns to the directory that was current when it was made, on every exit.
class TCurrentDirectoryGuard {
public:
    TCurrentDirectoryGuard();
    ~TCurrentDirectoryGuard();
    TCurrentDirectoryGuard(const TCurrentDirectoryGuard &) = delete;
    TCurrentDirectoryGuard &operator=(const TCurrentDirectoryGuard &) = delete;
    const std::filesystem::path &Home() const { return HomeDirectory; }

private:
    std::filesystem::path HomeDirectory;
};
