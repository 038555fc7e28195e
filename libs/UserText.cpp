/*
 * Renders a TUserText as English by filling %1 to %9, and packs it into one line framed by two
 * control marks and back, so a sentence crosses the host's hello with its context and arguments.
 */
#include "UserText.h"

namespace {

// Not in any sentence or word the program says: they frame a flattened sentence.
constexpr char SentenceMark = '\x1e';
constexpr char FieldMark = '\x1f';

} // namespace

std::string TUserText::English() const {
    if (Sentence.empty())
        return Word;
    std::string filled;
    for (size_t index = 0; index < Sentence.size(); ++index) {
        // For example, "%1 of %2" with arguments A and B gives "A of B"; %0, %x, or %3 with two
        // arguments is copied as it stands.
        const int digit = index + 1 < Sentence.size() ? Sentence[index + 1] - '0' : -1;
        if (Sentence[index] == '%' && digit >= 1 && digit <= 9 &&
            size_t(digit) <= Arguments.size()) {
            filled += Arguments[size_t(digit - 1)].English();
            ++index;
        } else {
            filled += Sentence[index];
        }
    }
    return filled;
}

std::string TUserText::Flattened() const {
    if (Sentence.empty())
        return Word;
    // Arguments travel as their English, so Unflattened gives them back as plain words.
    std::string line = SentenceMark + Context + FieldMark + Sentence;
    for (const TUserText &argument : Arguments)
        line += FieldMark + argument.English();
    return line;
}

TUserText TUserText::Unflattened(const std::string &line) {
    if (line.empty() || line.front() != SentenceMark)
        return TUserText(line);
    std::vector<std::string> fields(1);
    for (size_t index = 1; index < line.size(); ++index) {
        if (line[index] == FieldMark)
            fields.emplace_back();
        else
            fields.back() += line[index];
    }
    // A marked line without a sentence field comes back as a word, minus its mark.
    if (fields.size() < 2 || fields[1].empty())
        return TUserText(line.substr(1));
    TUserText text;
    text.Context = fields[0];
    text.Sentence = fields[1];
    for (size_t index = 2; index < fields.size(); ++index)
        text.Arguments.emplace_back(fields[index]);
    return text;
}
