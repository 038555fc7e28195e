// Reads how far a device's programming has come from the flash library's own output, for the
// run table and the command line's live lines. The output comes in pieces that need not end at
// line breaks, and many libraries rewrite one line with carriage returns; the parser joins the
// pieces and reads each line as it stands.
//
// What it understands:
//   - a percentage, "70%" or "70 %" (also "70.5 %"), of at most 100;
//   - a counter, "N/M" (spaces around the slash allowed), with 0 <= N <= M and M > 0;
//   - the phase a line names: erasing, writing or verifying (any case, at a word's start).
// Each phase has a weight, so the device goes from 0 to 100 % once: erasing 0-10 %, writing
// 10-90 %, verifying 90-100 %; numbers read before any phase is named cover the whole bar.
// Numbers belong to the phase named last, also when that is an earlier one named again.
//
// Rules: before the first number the position is unknown (the bar is busy). Nothing moves the
// position back: a lower number, or a phase named again after a later one, changes nothing.
// Text that is not understood changes nothing. A counter at the very end of the text so far may
// still grow ("1/2" of "1/20"), so it is read once something follows it.
//
// QtCore only; one parser per device, reset between devices.
#pragma once

#include <QString>
#include <QStringView>

enum class TProgressPhase {
    None, // no phase named yet
    Erase,
    Write,
    Verify,
};

struct TProgressReading {
    TProgressPhase Phase = TProgressPhase::None;
    // The bar: 0 to 100 with each phase weighted, or -1 while no number has been read (busy).
    int Percent = -1;
    // The device's own figure in the phase shown (its percentage, or its counter as one), 0 to
    // 100, as the words say it; -1 while it has given none in that phase.
    int Own = -1;

    bool Busy() const { return Percent < 0; }
    friend bool operator==(const TProgressReading &, const TProgressReading &) = default;
};

class TProgressParser {
public:
    // Reads one more piece of the device's output. true when the reading changed.
    bool Feed(QStringView piece);
    // Starts over for the next device.
    void Reset();

    TProgressReading Reading() const;

    // The share of the bar before a phase and the phase's own share, in per cent.
    static int PhaseStart(TProgressPhase phase);
    static int PhaseWeight(TProgressPhase phase);
    // The phase as the state column says it: "erasing", "writing", "verifying"; "programming"
    // when no phase is named.
    static QString PhaseWords(TProgressPhase phase);
    // What a device being programmed shows, with its own figure: "writing 80 %" (while the bar,
    // which weighs the phases, is at 74 %), or "writing" before it has given one.
    static QString StateText(const TProgressReading &reading);

private:
    // Reads the line so far; terminated: a line break or carriage return ended it.
    void ReadLine(bool terminated);
    void EnterPhase(TProgressPhase phase);
    // fraction of the current phase, 0 to 1.
    void SetFraction(double fraction);

    // The line being written: the text after the last carriage return or line feed, its front
    // cut off when it grows long (whatever stood there has been read).
    QString Line;
    // Everything in Line before this position has been read and applied.
    qsizetype Applied = 0;
    // Line's length when it was last read.
    qsizetype Scanned = 0;
    // The furthest phase named so far, which the reading shows.
    TProgressPhase Phase = TProgressPhase::None;
    // The phase named last, to which the numbers that follow belong; it may be an earlier one
    // named again, whose numbers then move nothing.
    TProgressPhase NumberPhase = TProgressPhase::None;
    // Position on the whole bar, 0 to 100; below zero while unknown.
    double Position = -1;
    // The device's own figure in Phase; -1 while none.
    int OwnPercent = -1;
};
