#include "TCurrentDirectory.h"

#include <system_error>

std::filesystem::path TCurrentDirectory::Get() {
    return std::filesystem::current_path();
}

void TCurrentDirectory::Set(const std::filesystem::path &directory) {
    std::filesystem::current_path(directory);
}

TCurrentDirectoryGuard::TCurrentDirectoryGuard() : HomeDirectory(TCurrentDirectory::Get()) {}

TCurrentDirectoryGuard::~TCurrentDirectoryGuard() {
    std::error_code ignored; // a destructor must not throw; home existed when the guard was made
    std::filesystem::current_path(HomeDirectory, ignored);
}
