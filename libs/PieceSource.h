// Where a thread that makes a library call and the thread that takes the call's output (the
// window's) meet, when that output arrives on a descriptor (the flash-library host's socket).
//
// Without it, the calling thread wakes for each piece, hands it to the taking thread and waits
// until it is taken: three threads wake one after the other for every piece. With it, the calling
// thread offers its source for the time it waits, and the taking thread reads the pieces itself,
// takes each and acknowledges it: two wake-ups a piece, as for a library in the program.
//
// The calling thread stays in charge of its call: whatever is not a piece for the taker (the
// call's result, a broken message, the end of the host, a piece for another callback) leaves the
// source to it, and it takes the source back when it has waited too long. The taking thread only
// ever serves an offered source between the calls of its own that say so.
#pragma once

#include "PrintfCallback.h"

#include <chrono>
#include <thread>

// What a calling thread offers.
class TPieceSource {
public:
    // Takes one piece on the taking thread, as printed on the calling thread caller; the
    // taker's, see AcceptPieceSources.
    using TTake = void (*)(const char *piece, std::thread::id caller);
    // What Serve hands each piece to.
    struct TTaker {
        TTake Take;
        std::thread::id Caller;
        void operator()(const char *piece) const { Take(piece, Caller); }
    };

    // Readable once there may be something to serve.
    virtual int Descriptor() const noexcept = 0;
    // On the taking thread, while the calling thread waits: reads what has arrived and hands each
    // whole piece meant for cb to take, acknowledging it once take has returned. Waits for
    // nothing. True while the source may be served again; false once the calling thread is to
    // carry on itself.
    virtual bool Serve(TPrintfCallback cb, const TTaker &take) noexcept = 0;

protected:
    ~TPieceSource() = default;
};

// ---- The taking thread ----

// From now on, sources whose pieces would go to cb are taken on this thread with take; wake is
// called (on the offering thread) when a source is offered, so that this thread looks up.
void AcceptPieceSources(TPrintfCallback cb, TPieceSource::TTake take, void (*wake)()) noexcept;
// No more sources are taken; one that is offered now goes back to its calling thread.
void RefusePieceSources() noexcept;
// The offered source's descriptor to wait on, or -1 when none is offered.
int OfferedPieceSource() noexcept;
// Serves the offered source once, if there is one; one that has nothing more for this thread
// goes back to its calling thread.
void ServeOfferedPieceSource() noexcept;

// ---- The calling thread ----

// Offers a source for the pieces that would go to cb, for as long as it lives. At its end the
// source is the calling thread's again (it waits until the taking thread is out of Serve).
class TPieceSourceOffer {
public:
    TPieceSourceOffer(TPieceSource &source, TPrintfCallback cb) noexcept;
    ~TPieceSourceOffer();
    TPieceSourceOffer(const TPieceSourceOffer &) = delete;
    TPieceSourceOffer &operator=(const TPieceSourceOffer &) = delete;

    // A thread takes the pieces: the calling thread waits (WaitForReturn) instead of reading.
    bool Taken() const noexcept { return Accepted; }
    // Waits until the source is given back or the deadline has come; true when given back.
    bool WaitForReturn(std::chrono::steady_clock::time_point deadline) noexcept;

private:
    bool Accepted = false;
};
