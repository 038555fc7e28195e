// Opens a document with the program the desktop associates with it. The result is not examined:
// a missing file or a type without a program is left to the desktop.
#pragma once

#include <QString>

class TDocumentOpener {
public:
    virtual ~TDocumentOpener() = default;
    virtual void Open(const QString &path) = 0;
};

// Opens through the desktop's services.
class TDesktopDocumentOpener final : public TDocumentOpener {
public:
    void Open(const QString &path) override;
};
