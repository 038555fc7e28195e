/*
 * Escapes control characters through one shared walk. EscapeWhere takes a test on UTF-16 units and
 * returns the text unchanged when no unit matches. Otherwise it rebuilds the text with
 * AppendEscape's escape in place of each matching unit. The public functions differ only in the
 * test they pass.
 */
#include "SafeText.h"

#include <algorithm>

namespace {

bool IsControl(char16_t ch) {
    // C0 is below 0x20, DEL and C1 are 0x7F to 0x9F, and the bidirectional controls come from
    // IsBidiControl.
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || SafeText::IsBidiControl(ch);
}

void AppendEscape(QString &escaped, char16_t unit) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    if (unit == u'\t') {
        escaped.append(QLatin1String("\\t"));
    } else if (unit == u'\n') {
        escaped.append(QLatin1String("\\n"));
    } else if (unit == u'\r') {
        escaped.append(QLatin1String("\\r"));
    } else if (unit > 0xFF) {
        escaped.append(QLatin1String("\\u"));
        // Shifts of 12, 8, 4 and 0 give the four digits from the most significant down.
        for (int shift = 12; shift >= 0; shift -= 4)
            escaped.append(QLatin1Char(Hex[(unit >> shift) & 0xF]));
    } else {
        escaped.append(QLatin1String("\\x"));
        escaped.append(QLatin1Char(Hex[(unit >> 4) & 0xF]));
        escaped.append(QLatin1Char(Hex[unit & 0xF]));
    }
}

template <typename TEscapes> QString EscapeWhere(const QString &text, TEscapes escapes) {
    // With nothing to escape, the text is returned as it came, without building a new string.
    if (std::none_of(text.begin(), text.end(), [&](QChar ch) { return escapes(ch.unicode()); }))
        return text;
    QString escaped;
    // Eight units of headroom for the first escapes; the string grows further as needed.
    escaped.reserve(text.size() + 8);
    // The walk is over UTF-16 units. No test matches a surrogate, so pairs outside the BMP pass
    // through whole.
    for (const QChar ch : text) {
        if (escapes(ch.unicode()))
            AppendEscape(escaped, ch.unicode());
        else
            escaped.append(ch);
    }
    return escaped;
}

QString EscapeControls(const QString &text, bool keepLines) {
    return EscapeWhere(text, [keepLines](char16_t unit) {
        // keepLines keeps only line feed and carriage return; tab is still escaped.
        return IsControl(unit) && !(keepLines && (unit == u'\n' || unit == u'\r'));
    });
}

} // namespace

bool SafeText::IsBidiControl(char16_t unit) {
    return unit == 0x061C || unit == 0x200E || unit == 0x200F ||
           (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

QString SafeText::EscapedBidiControls(const QString &text) {
    return EscapeWhere(text, [](char16_t unit) { return IsBidiControl(unit); });
}

QString SafeText::Escaped(const QString &text) {
    return EscapeControls(text, false);
}

QString SafeText::EscapedKeepingLines(const QString &text) {
    return EscapeControls(text, true);
}
