// Whether a D-Bus bus answers at all, asked with a limit before Qt connects to it: Qt's
// connection waits without one, and a socket that accepts and never speaks would hold the
// program, its run and the run lock for good.
#pragma once

#include <QString>

#include <chrono>

enum class TBusReach {
    // The bus speaks (or its address is of a kind this check does not open): Qt may connect.
    Answered,
    // Nothing listens there; Error is the system's word.
    Unreachable,
    // It accepted the connection and said nothing within the limit.
    Silent,
};

struct TBusAnswer {
    TBusReach Reach = TBusReach::Answered;
    QString Error;
};

// Opens the first unix socket that address names (path= or abstract=, as D-Bus writes them) and
// starts D-Bus's authentication; waits for its first line at most limit, inside an event loop
// that serves everything but the user's input.
TBusAnswer AskBus(const QString &address, std::chrono::milliseconds limit);

// DBUS_SYSTEM_BUS_ADDRESS, or the system bus's own socket.
QString SystemBusAddress();
// DBUS_SESSION_BUS_ADDRESS, or the user's bus in XDG_RUNTIME_DIR where there is one; empty: the
// program runs without a desktop session.
QString SessionBusAddress();

// How long a bus may take to answer the start of a connection; a local bus answers at once.
inline constexpr std::chrono::milliseconds BusAnswerLimit{3000};
