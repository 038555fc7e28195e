// The application's standard exception handler: an exception that leaves an event handler is
// shown in an error box with its text, and the program carries on.
#pragma once

#include "TMessageBox.h"

#include <QString>

#include <utility>

class TExceptionHandler {
public:
    explicit TExceptionHandler(TMessageBox &messages) : Messages(messages) {}

    // Reports the exception being handled; call it only from inside a catch block.
    void ReportCurrentException() noexcept;

    // Runs a handler; an exception out of it is reported here and goes no further.
    // Answers false when the handler ended by an exception.
    template <class THandler> bool Run(THandler &&handler) noexcept {
        try {
            std::forward<THandler>(handler)();
            return true;
        } catch (...) {
            ReportCurrentException();
            return false;
        }
    }

    // The text the box shows for the exception being handled.
    static QString CurrentExceptionText();

private:
    TMessageBox &Messages;
};
