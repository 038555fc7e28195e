// The desktop's folder dialog, over the window that is active.
#pragma once

#include "TFolderChooser.h"

class TQtFolderChooser final : public TFolderChooser {
public:
    std::optional<std::filesystem::path> ChooseFolder(const QString &title,
                                                      const std::filesystem::path &start) override;
};
