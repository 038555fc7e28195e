// The signals that would end the program (logout, shutdown, a closed terminal, kill, Ctrl+C,
// Ctrl+\, a timer) are requests to stop while a run programs devices: a device cut off while it
// is written may not start again, so the run finishes it, programs no other, restarts every
// device, reports, and only then does the program end. Outside that stretch each signal does what
// it always does: the program ends, except for SIGPIPE, which is ignored then. A SIGPIPE raised
// by the program's own write to a closed pipe or socket is never a request: the write fails
// (EPIPE) and the program goes on.
//
// The run holds the signals through the interface; the process-wide handlers live in
// TProcessStopSignals, of which a program makes one.
#pragma once

#include <QObject>

#include <csignal>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSocketNotifier;

class TStopSignals {
public:
    virtual ~TStopSignals() = default;
    // true from the run's first library call until its report is saved and its outcome shown: a
    // signal is then a request to stop. false: it takes its default action; one that came while
    // held and is not handed over yet is handed over before Hold(false) returns.
    virtual void Hold(bool holding) = 0;
};

class TProcessStopSignals final : public QObject, public TStopSignals {
public:
    // Installs the handlers. onSignal runs on this object's thread, from its event loop, for
    // every signal that came while the signals were held (the signal's number).
    explicit TProcessStopSignals(std::function<void(int signal)> onSignal);
    ~TProcessStopSignals() override;
    TProcessStopSignals(const TProcessStopSignals &) = delete;
    TProcessStopSignals &operator=(const TProcessStopSignals &) = delete;

    void Hold(bool holding) override;

    // Every signal whose default action ends the process and that a program may catch.
    static std::vector<int> CaughtSignals();

private:
    void Deliver();

    std::function<void(int)> OnSignal;
    std::unique_ptr<QSocketNotifier> Notifier;
    // What each signal did before, put back when this object goes.
    std::vector<std::pair<int, struct sigaction>> Previous;
};
