// Opens a document with the program the desktop associates with it. What that program makes of
// it (a missing file, say) is left to it; that the desktop has no way to open documents at all
// is answered, so that the user hears of it.
#pragma once

#include <QUrl>

#include <filesystem>

class TDocumentOpener {
public:
    virtual ~TDocumentOpener() = default;
    // The path in the file system's own bytes, which need not be UTF-8 (a package folder named
    // on another system). false when the desktop has no program to hand the document to.
    virtual bool Open(const std::filesystem::path &path) = 0;
};

// Opens through the desktop's services.
class TDesktopDocumentOpener final : public TDocumentOpener {
public:
    bool Open(const std::filesystem::path &path) override;
};

// The file URL of an absolute path, its bytes kept as they are (percent-encoded).
QUrl FileUrl(const std::filesystem::path &path);
