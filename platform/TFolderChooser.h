// Asks the user for a folder. The desktop shows its folder dialog; tests hand an answer ready.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class TFolderChooser {
public:
    virtual ~TFolderChooser() = default;
    // The folder the user chose, in the file system's own bytes, starting the search at start;
    // none when the user cancelled.
    virtual std::optional<std::filesystem::path>
    ChooseFolder(const QString &title, const std::filesystem::path &start) = 0;
};
