// The program's message boxes: an error (the text of an exception that left a handler) and the
// one information notice. The desktop shows real boxes; tests hand a recorder.
#pragma once

#include <QString>

class TMessageBox {
public:
    virtual ~TMessageBox() = default;
    virtual void ShowError(const QString &text) = 0;
    // Modal, with a single OK button; returns when the user has closed it.
    virtual void ShowInformation(const QString &text) = 0;
};
