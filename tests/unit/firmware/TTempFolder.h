// A fresh folder under the system's temporary directory, removed with everything in it when the
// object goes.
#pragma once

#include <filesystem>

class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder &) = delete;
    TTempFolder &operator=(const TTempFolder &) = delete;

    const std::filesystem::path &Path() const { return Folder; }

private:
    std::filesystem::path Folder;
};
