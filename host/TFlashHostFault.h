// Why a call through the flash-library host has no result: the host died during it (a crash, an
// abort, a kill), it sent nothing for the device timeout and was ended, it broke the protocol, or
// it could not be started. The libraries' own failures are their status, never this.
#pragma once

#include <chrono>
#include <string>

#include "UserText.h"

class TFlashHostFault : public TUserError {
public:
    enum class TKind {
        Crashed,     // ended by a signal during the call (Signal says which)
        Ended,       // ended by itself during the call (ExitStatus says how)
        TimedOut,    // sent nothing for the device timeout; the program ended it
        Malformed,   // sent something that is no message; the program ended it
        Unavailable, // could not be started or reached
        Busy,        // another thread's call is going on
    };

    TFlashHostFault(TKind kind, TUserText what, int signal = 0, int exitStatus = 0,
                    std::chrono::milliseconds silence = {})
        : TUserError(std::move(what)), Kind(kind), Signal(signal), ExitStatus(exitStatus),
          Silence(silence) {}

    const TKind Kind;
    const int Signal;
    const int ExitStatus;
    // The silence after which the call was given up: the device timeout (TimedOut).
    const std::chrono::milliseconds Silence;
};

// The signal as a person knows it: "SIGSEGV".
std::string SignalName(int signal);
