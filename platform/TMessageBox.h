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
    // A warning that offers one thing to do: modal, with a button for it (the default) and one
    // that declines (Escape); true when the user chose to do it.
    virtual bool Offer(const QString &text, const QString &accept, const QString &decline) = 0;
};
