#include "ProgressParser.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// A line longer than this is cut back to its last KeptLength characters.
constexpr qsizetype LongLine = 512;
constexpr qsizetype KeptLength = 256;
// More digits than this are no progress figure.
constexpr qsizetype MaxDigits = 9;
constexpr qsizetype MaxBlanks = 8;

struct TPhaseWord {
    const char16_t *Prefix;
    TProgressPhase Phase;
};
// Matched at a word's start, in any case: "Erasing", "ERASE", "writes", "Verification".
constexpr TPhaseWord PhaseNames[] = {
    {u"eras", TProgressPhase::Erase},
    {u"writ", TProgressPhase::Write},
    {u"verif", TProgressPhase::Verify},
};

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsWordCharacter(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Up to MaxBlanks blanks: more than that part a figure from its mark.
qsizetype SkipSpaces(QStringView text, qsizetype at) {
    const qsizetype end = std::min(text.size(), at + MaxBlanks);
    while (at < end && (text[at] == u' ' || text[at] == u'\t'))
        ++at;
    return at;
}

// The digits from at on; their value in value. Returns the end, or at when there are none or
// too many.
qsizetype ReadDigits(QStringView text, qsizetype at, int64_t &value) {
    qsizetype end = at;
    value = 0;
    while (end < text.size() && IsDigit(text[end])) {
        if (end - at >= MaxDigits)
            return at;
        value = value * 10 + (text[end].unicode() - u'0');
        ++end;
    }
    return end;
}

} // namespace

int TProgressParser::PhaseStart(TProgressPhase phase) {
    switch (phase) {
    case TProgressPhase::None:
    case TProgressPhase::Erase:
        return 0;
    case TProgressPhase::Write:
        return 10;
    case TProgressPhase::Verify:
        return 90;
    }
    return 0;
}

int TProgressParser::PhaseWeight(TProgressPhase phase) {
    switch (phase) {
    case TProgressPhase::None:
        return 100;
    case TProgressPhase::Erase:
        return 10;
    case TProgressPhase::Write:
        return 80;
    case TProgressPhase::Verify:
        return 10;
    }
    return 100;
}

QString TProgressParser::PhaseWords(TProgressPhase phase) {
    switch (phase) {
    case TProgressPhase::None:
        break;
    case TProgressPhase::Erase:
        return QCoreApplication::translate("ProgressParser", "erasing");
    case TProgressPhase::Write:
        return QCoreApplication::translate("ProgressParser", "writing");
    case TProgressPhase::Verify:
        return QCoreApplication::translate("ProgressParser", "verifying");
    }
    return QCoreApplication::translate("ProgressParser", "programming");
}

QString TProgressParser::StateText(const TProgressReading &reading) {
    if (reading.Busy() || reading.Own < 0)
        return PhaseWords(reading.Phase);
    return QCoreApplication::translate("ProgressParser", "%1 %2 %", "phase and percentage")
        .arg(PhaseWords(reading.Phase))
        .arg(reading.Own);
}

void TProgressParser::Reset() {
    Line.clear();
    Applied = 0;
    Scanned = 0;
    Phase = TProgressPhase::None;
    NumberPhase = TProgressPhase::None;
    Position = -1;
    OwnPercent = -1;
}

TProgressReading TProgressParser::Reading() const {
    TProgressReading reading;
    reading.Phase = Phase;
    if (Position >= 0)
        // The epsilon keeps 35 % of 80 from reading as 27.999...
        reading.Percent = std::clamp(static_cast<int>(std::floor(Position + 1e-9)), 0, 100);
    reading.Own = OwnPercent;
    return reading;
}

bool TProgressParser::Feed(QStringView piece) {
    const TProgressReading before = Reading();
    qsizetype start = 0;
    for (qsizetype at = 0; at < piece.size(); ++at) {
        if (piece[at] != u'\r' && piece[at] != u'\n')
            continue;
        Line += piece.sliced(start, at - start);
        ReadLine(true);
        Line.clear();
        Applied = 0;
        Scanned = 0;
        start = at + 1;
    }
    if (start < piece.size()) {
        Line += piece.sliced(start);
        ReadLine(false);
        if (Line.size() > LongLine) {
            // What is cut off has been read; a word or number cut in two at the new start is
            // not read again (Applied covers it).
            const qsizetype cut = Line.size() - KeptLength;
            Line.remove(0, cut);
            Scanned = std::max<qsizetype>(Scanned - cut, 0);
            if (Applied > cut) {
                Applied -= cut;
            } else {
                // The new first character may be the middle of a word or number.
                Applied = 0;
                while (Applied < Line.size() && IsWordCharacter(Line[Applied]))
                    ++Applied;
            }
        }
    }
    return Reading() != before;
}

void TProgressParser::ReadLine(bool terminated) {
    const QStringView text(Line);
    // The whole line is read again at each look (a line is kept short), so that every word and
    // number is taken with the same bounds as when the line comes in one piece; Applied keeps
    // what was read before from counting twice.
    qsizetype at = 0;
    Scanned = text.size();
    while (at < text.size()) {
        const QChar c = text[at];
        const bool wordStart = at == 0 || !IsWordCharacter(text[at - 1]);
        if (!wordStart || !(c.isLetter() || IsDigit(c))) {
            ++at;
            continue;
        }
        if (c.isLetter()) {
            qsizetype end = at;
            for (const TPhaseWord &word : PhaseNames) {
                const QStringView prefix(word.Prefix);
                if (text.sliced(at).startsWith(prefix, Qt::CaseInsensitive)) {
                    end = at + prefix.size();
                    if (end > Applied) {
                        EnterPhase(word.Phase);
                        Applied = end;
                    }
                    break;
                }
            }
            // On to the word's end.
            at = std::max(end, at + 1);
            while (at < text.size() && IsWordCharacter(text[at]))
                ++at;
            continue;
        }
        // A number at a word's start.
        int64_t whole = 0;
        qsizetype end = ReadDigits(text, at, whole);
        if (end == at) {
            while (at < text.size() && IsWordCharacter(text[at]))
                ++at;
            continue;
        }
        double value = double(whole);
        bool decimals = false;
        if (end + 1 < text.size() && text[end] == u'.' && IsDigit(text[end + 1])) {
            int64_t fraction = 0;
            const qsizetype fractionEnd = ReadDigits(text, end + 1, fraction);
            if (fractionEnd == end + 1) {
                at = end + 1;
                continue;
            }
            value += double(fraction) / std::pow(10.0, double(fractionEnd - end - 1));
            decimals = true;
            end = fractionEnd;
        }
        const qsizetype mark = SkipSpaces(text, end);
        if (mark < text.size() && text[mark] == u'%') {
            if (mark + 1 > Applied && value <= 100) {
                SetFraction(value / 100);
                Applied = mark + 1;
            }
            at = mark + 1;
            continue;
        }
        if (!decimals && mark < text.size() && text[mark] == u'/') {
            const qsizetype totalAt = SkipSpaces(text, mark + 1);
            int64_t total = 0;
            const qsizetype totalEnd = ReadDigits(text, totalAt, total);
            if (totalEnd > totalAt) {
                // A counter that ends the unfinished line may not be whole yet.
                if (totalEnd == text.size() && !terminated)
                    return;
                const bool followedByWord =
                    totalEnd < text.size() && (IsWordCharacter(text[totalEnd]) ||
                                               text[totalEnd] == u'.' || text[totalEnd] == u'/');
                if (!followedByWord && totalEnd > Applied && total > 0 && whole <= total) {
                    SetFraction(double(whole) / double(total));
                    Applied = totalEnd;
                }
                at = totalEnd;
                continue;
            }
        }
        at = end;
    }
}

void TProgressParser::EnterPhase(TProgressPhase phase) {
    NumberPhase = phase;
    if (phase <= Phase)
        return;
    Phase = phase;
    OwnPercent = -1;
    if (Position >= 0)
        Position = std::max(Position, double(PhaseStart(phase)));
}

void TProgressParser::SetFraction(double fraction) {
    const double position =
        PhaseStart(NumberPhase) + PhaseWeight(NumberPhase) * std::clamp(fraction, 0.0, 1.0);
    Position = std::max(Position, position);
    // The words say the device's own figure, of the phase they name.
    if (NumberPhase == Phase)
        OwnPercent = std::max(
            OwnPercent, std::clamp(static_cast<int>(std::floor(fraction * 100 + 1e-9)), 0, 100));
}
