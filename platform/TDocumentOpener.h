// Opens a document with the program the desktop associates with it. The result is not examined:
// a missing file or a type without a program is left to the desktop.
#pragma once

#include <QUrl>

#include <filesystem>

class TDocumentOpener {
public:
    virtual ~TDocumentOpener() = default;
    // The path in the file system's own bytes, which need not be UTF-8 (a package folder named
    // on another system).
    virtual void Open(const std::filesystem::path &path) = 0;
};

// Opens through the desktop's services.
class TDesktopDocumentOpener final : public TDocumentOpener {
public:
    void Open(const std::filesystem::path &path) override;
};

// The file URL of an absolute path, its bytes kept as they are (percent-encoded).
QUrl FileUrl(const std::filesystem::path &path);
