// What is to happen the moment a piece of library output has been taken by whoever shows it,
// on whichever thread takes it: the flash-library host's acknowledgement, which lets the host's
// library go on while the thread that handed the piece over is still waking up.
//
// The thread that calls a printf callback may set one for the duration of the call
// (TPieceTakenGuard). A callback that hands its piece to another thread passes the action along
// (TakePieceTaken) and has it run once the piece is taken; a callback that takes the piece itself
// leaves it, and the caller does what it would have done after the callback returned. The
// action keeps in its context how far it got; what it left undone is the caller's to do.
#pragma once

struct TPieceTaken {
    // Called at most once, on the taking thread, while the handing thread waits. Must not throw.
    void (*Run)(void *context) noexcept = nullptr;
    void *Context = nullptr;
};

// The calling thread's action, or none.
TPieceTaken *CurrentPieceTaken() noexcept;
// Takes the calling thread's action (leaving none) so that another thread can run it.
TPieceTaken *TakePieceTaken() noexcept;

class TPieceTakenGuard {
public:
    explicit TPieceTakenGuard(TPieceTaken &taken) noexcept;
    ~TPieceTakenGuard();
    TPieceTakenGuard(const TPieceTakenGuard &) = delete;
    TPieceTakenGuard &operator=(const TPieceTakenGuard &) = delete;

private:
    TPieceTaken *Was;
};
