/*
 * Creates a uniquely named folder through mkdtemp at construction and deletes it recursively at
 * destruction.
 */
#include "TTempFolder.h"

#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <system_error>

TTempFolder::TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-firmware-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("Cannot make a temporary folder from " + pattern);
    Folder = pattern;
}

TTempFolder::~TTempFolder() {
    // Removal errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}
