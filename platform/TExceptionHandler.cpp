/*
 * Turns the exception being handled into the error box's text and shows it; if the box itself
 * fails, one line goes to stderr, so nothing leaves the noexcept report.
 */
#include "TExceptionHandler.h"

#include <QCoreApplication>

#include "TranslatedText.h"

#include <cstdio>
#include <exception>

QString TExceptionHandler::CurrentExceptionText() {
    try {
        // Rethrows the active exception to match its type; with none active, std::terminate runs.
        throw;
    } catch (const std::exception &error) {
        return TranslatedError(error);
    } catch (...) {
        return QCoreApplication::translate("ExceptionHandler", "Unknown error.");
    }
}

void TExceptionHandler::ReportCurrentException() noexcept {
    try {
        Messages.ShowError(CurrentExceptionText());
    } catch (...) {
        // The box itself failed; the program still carries on.
        std::fputs(qUtf8Printable(QCoreApplication::translate("ExceptionHandler",
                                                              "An error could not be shown.\n")),
                   stderr);
    }
}
