#include "SafeText.h"

#include <algorithm>

namespace {

bool IsControl(char16_t ch) {
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F);
}

QString EscapeControls(const QString &text, bool keepLines) {
    const auto found = std::find_if(text.begin(), text.end(), [&](QChar ch) {
        const char16_t unit = ch.unicode();
        return IsControl(unit) && !(keepLines && (unit == u'\n' || unit == u'\r'));
    });
    if (found == text.end())
        return text;
    static constexpr char Hex[] = "0123456789ABCDEF";
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (!IsControl(unit) || (keepLines && (unit == u'\n' || unit == u'\r'))) {
            escaped.append(ch);
        } else if (unit == u'\t') {
            escaped.append(QLatin1String("\\t"));
        } else if (unit == u'\n') {
            escaped.append(QLatin1String("\\n"));
        } else if (unit == u'\r') {
            escaped.append(QLatin1String("\\r"));
        } else {
            escaped.append(QLatin1String("\\x"));
            escaped.append(QLatin1Char(Hex[(unit >> 4) & 0xF]));
            escaped.append(QLatin1Char(Hex[unit & 0xF]));
        }
    }
    return escaped;
}

} // namespace

QString SafeText::Escaped(const QString &text) {
    return EscapeControls(text, false);
}

QString SafeText::EscapedKeepingLines(const QString &text) {
    return EscapeControls(text, true);
}
