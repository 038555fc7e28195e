// A sentence for a person, said by code without Qt and shown by the front-ends in the user's
// language: its English template with %1 to %9, and the texts that fill them. The template is
// marked for the translators with VELMORA_TRANSLATE_NOOP, which lupdate reads as
// QT_TRANSLATE_NOOP; TranslatedText (platform/) translates it where it is shown. A text without a
// template is a word shown as it is: a file name, a number, the system's own words.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#define VELMORA_TRANSLATE_NOOP(context, sentence) sentence

class TUserText {
public:
    TUserText() = default;
    // A word, shown as it is.
    TUserText(std::string word) : Word(std::move(word)) {}
    TUserText(const char *word) : Word(word) {}
    // A sentence of the translators' context, with the texts for its %1, %2, ...
    TUserText(const char *context, const char *sentence, std::vector<TUserText> arguments = {})
        : Context(context), Sentence(sentence), Arguments(std::move(arguments)) {}

    bool Empty() const { return Sentence.empty() && Word.empty(); }
    bool IsSentence() const { return !Sentence.empty(); }
    // The English, as the sources say it: the sentence with %1 to %9 filled by its arguments (any
    // other % stays as it is), or the word.
    std::string English() const;
    // The text in one line without control characters of its own, for the flash-library host's
    // hello, and back. An argument that is itself a sentence travels as its English.
    std::string Flattened() const;
    static TUserText Unflattened(const std::string &line);

    std::string Context;
    std::string Sentence;
    std::vector<TUserText> Arguments;
    std::string Word;
};

// An error whose message is a sentence for the user: what() is its English.
class TUserError : public std::runtime_error {
public:
    explicit TUserError(TUserText text)
        : std::runtime_error(text.English()), Text(std::move(text)) {}
    const TUserText Text;
};
