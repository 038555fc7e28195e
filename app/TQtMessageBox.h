// The desktop's message boxes, owned by the application's active window.
#pragma once

#include "TMessageBox.h"

class TQtMessageBox final : public TMessageBox {
public:
    void ShowError(const QString &text) override;
    void ShowInformation(const QString &text) override;
    bool Offer(const QString &text, const QString &accept, const QString &decline) override;
};
