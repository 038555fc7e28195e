// Opens a document with the program the desktop associates with it. What that program makes of
// it (a missing file, say) is left to it; that the desktop has no way to open documents at all
// is answered, so that the user hears of it.
#pragma once

#include <QString>

class TDocumentOpener {
public:
    virtual ~TDocumentOpener() = default;
    // false when the desktop has no program to hand the document to.
    virtual bool Open(const QString &path) = 0;
};

// Opens through the desktop's services.
class TDesktopDocumentOpener final : public TDocumentOpener {
public:
    bool Open(const QString &path) override;
};
