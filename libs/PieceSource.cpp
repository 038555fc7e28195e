/*
 * Holds one offer at a time in file-wide state under one mutex. An offer moves State from None to
 * Offered and calls wake. The taking thread polls OfferedPieceSource's descriptor and calls
 * ServeOfferedPieceSource, which re-offers the source or gives it Back. The offer's destructor
 * waits out any Serve before resetting State to None.
 */
#include "PieceSource.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

enum class TState {
    None,    // nothing offered
    Offered, // the taking thread may serve the source
    Serving, // the taking thread is inside Serve
    Back,    // the calling thread carries on itself
};

// Everything below, under Lock.
std::mutex Lock;
std::condition_variable Changed; // the source went back, or Serve has ended

// The taking thread.
bool Accepting = false;
std::thread::id Taker;
TPrintfCallback TakerCallback = nullptr;
TPieceSource::TTake Take = nullptr;
void (*Wake)() = nullptr;

// The offer.
TState State = TState::None;
TPieceSource *Source = nullptr;
std::thread::id Caller;
bool Withdrawing = false;

bool OnTaker() {
    return Accepting && Taker == std::this_thread::get_id();
}

void GiveBack() {
    State = TState::Back;
    Changed.notify_all();
}

} // namespace

void AcceptPieceSources(TPrintfCallback cb, TPieceSource::TTake take, void (*wake)()) noexcept {
    const std::lock_guard lock(Lock);
    // Both cb and take must be set; with either null, sources are refused, though Taker is still
    // recorded.
    Accepting = cb != nullptr && take != nullptr;
    Taker = std::this_thread::get_id();
    TakerCallback = cb;
    Take = take;
    Wake = wake;
}

void RefusePieceSources() noexcept {
    const std::lock_guard lock(Lock);
    Accepting = false;
    if (State == TState::Offered)
        GiveBack();
    // A source being served (a refusal from inside take) goes back once Serve returns.
}

int OfferedPieceSource() noexcept {
    const std::lock_guard lock(Lock);
    return OnTaker() && State == TState::Offered ? Source->Descriptor() : -1;
}

void ServeOfferedPieceSource() noexcept {
    TPieceSource *source = nullptr;
    TPrintfCallback cb = nullptr;
    TPieceSource::TTake take = nullptr;
    std::thread::id caller;
    {
        const std::lock_guard lock(Lock);
        if (!OnTaker() || State != TState::Offered)
            return;
        State = TState::Serving;
        source = Source;
        cb = TakerCallback;
        take = Take;
        caller = Caller;
    }
    // Serve runs without the lock, so RefusePieceSources and WaitForReturn are not held up; State
    // Serving keeps the destructor from clearing Source meanwhile.
    const bool more = source->Serve(cb, TPieceSource::TTaker{take, caller});
    const std::lock_guard lock(Lock);
    // The source is re-offered only if Serve wants more, the taker still accepts and the offer is
    // not ending; a refusal made during Serve ends here in GiveBack.
    if (more && Accepting && !Withdrawing) {
        State = TState::Offered;
        Changed.notify_all();
    } else {
        GiveBack();
    }
}

TPieceSourceOffer::TPieceSourceOffer(TPieceSource &source, TPrintfCallback cb) noexcept {
    void (*wake)() = nullptr;
    {
        const std::lock_guard lock(Lock);
        // An offer is taken only when none is pending, only for the taker's own callback, and
        // never from the taking thread itself.
        if (!Accepting || cb == nullptr || cb != TakerCallback ||
            Taker == std::this_thread::get_id() || State != TState::None)
            return;
        State = TState::Offered;
        Source = &source;
        Caller = std::this_thread::get_id();
        Withdrawing = false;
        Accepted = true;
        wake = Wake;
    }
    // wake is called after the lock is released.
    if (wake != nullptr)
        wake();
}

TPieceSourceOffer::~TPieceSourceOffer() {
    if (!Accepted)
        return;
    std::unique_lock lock(Lock);
    Withdrawing = true;
    // Withdrawing makes a Serve in progress give the source back instead of re-offering it.
    Changed.wait(lock, [] { return State != TState::Serving; });
    State = TState::None;
    Source = nullptr;
    Withdrawing = false;
}

bool TPieceSourceOffer::WaitForReturn(std::chrono::steady_clock::time_point deadline) noexcept {
    if (!Accepted)
        return true;
    std::unique_lock lock(Lock);
    // On timeout this answers false and the offer stays; the destructor still waits out a Serve.
    return Changed.wait_until(lock, deadline, [] { return State == TState::Back; });
}
