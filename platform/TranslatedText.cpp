/*
 * Turns a TUserText into the user's language: a plain word is decoded from the local 8-bit
 * encoding, while a sentence is translated in its context and its %1 to %9 markers are replaced by
 * the arguments, each translated the same way.
 */
#include "TranslatedText.h"

#include <QCoreApplication>

#include <cstdio>

QString TranslatedText(const TUserText &text) {
    if (!text.IsSentence())
        return QString::fromLocal8Bit(text.Word);
    const QString sentence =
        QCoreApplication::translate(text.Context.c_str(), text.Sentence.c_str());
    // The rule of TUserText::English, so that English and translation are filled alike.
    QString filled;
    for (qsizetype index = 0; index < sentence.size(); ++index) {
        // The digit after a % is -1 at the text's end. So "%3" with two arguments, "%0" and a
        // final "%" are kept as written, and "%10" becomes the first argument followed by "0".
        const int digit = index + 1 < sentence.size() ? sentence[index + 1].unicode() - '0' : -1;
        if (sentence[index] == u'%' && digit >= 1 && digit <= 9 &&
            size_t(digit) <= text.Arguments.size()) {
            filled += TranslatedText(text.Arguments[size_t(digit - 1)]);
            ++index;
        } else {
            filled += sentence[index];
        }
    }
    return filled;
}

QString TranslatedError(const std::exception &error) {
    if (const auto *said = dynamic_cast<const TUserError *>(&error))
        return TranslatedText(said->Text);
    return QString::fromLocal8Bit(error.what());
}

void PrintTranslated(const TUserText &text) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(TranslatedText(text)));
}
