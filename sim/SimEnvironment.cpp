#include "SimEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Sim {
namespace {

std::string CurrentDirectory() {
    std::error_code error;
    const auto dir = std::filesystem::current_path(error);
    return error ? std::string() : dir.string();
}

// Taken when the library is loaded, before the program first changes directory.
const std::string StartDirectory = CurrentDirectory();

} // namespace

std::string PathFromEnvironment(const char *variable) {
    const char *value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
        return {};
    const std::filesystem::path path(value);
    if (path.is_absolute() || StartDirectory.empty())
        return path.string();
    return (std::filesystem::path(StartDirectory) / path).string();
}

} // namespace Sim
