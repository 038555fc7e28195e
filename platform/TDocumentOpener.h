// Opens a document with the program the desktop associates with it. What that program makes of
// the document is left to it. Two answers are ours, since the desktop's opener tells them only
// on stderr: that the document is not there (said in a box naming it, and nothing is opened),
// and that the desktop has no way to open documents at all (the caller says it).
#pragma once

#include <QUrl>

#include <filesystem>

class TMessageBox;

class TDocumentOpener {
public:
    virtual ~TDocumentOpener() = default;
    // The path in the file system's own bytes, which need not be UTF-8 (a package folder named
    // on another system). false when the desktop has no program to hand the document to.
    virtual bool Open(const std::filesystem::path &path) = 0;
};

// Opens through the desktop's services; a path that is no file is said in the box.
class TDesktopDocumentOpener final : public TDocumentOpener {
public:
    explicit TDesktopDocumentOpener(TMessageBox &messages) : Messages(messages) {}
    bool Open(const std::filesystem::path &path) override;

private:
    TMessageBox &Messages;
};

// The file URL of an absolute path, its bytes kept as they are (percent-encoded).
QUrl FileUrl(const std::filesystem::path &path);
