// Sentences said by code without Qt (TUserText, libs/UserText.h), in the user's language: the
// English template is translated in its context and its %1, %2, ... filled with the arguments,
// themselves translated where they are sentences.
#pragma once

#include <QString>

#include <exception>

#include "UserText.h"

QString TranslatedText(const TUserText &text);

// What an error says, in the user's language where it is a TUserError, else its own words.
QString TranslatedError(const std::exception &error);

// The text in the user's language as a line on stderr: the flash-library host's notices.
void PrintTranslated(const TUserText &text);
