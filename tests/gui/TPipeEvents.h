// Device-change events that a test sends itself: each byte written to Ends[1] is one event.
#pragma once

#include "TDeviceChangeMonitor.h"

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>
#include <utility>

class TPipeEvents : public TDeviceEventSource {
public:
    int Ends[2] = {-1, -1};
    TPipeEvents() {
        if (pipe2(Ends, O_NONBLOCK) != 0)
            throw std::runtime_error("no pipe");
    }
    ~TPipeEvents() override {
        close(Ends[0]);
        close(Ends[1]);
    }
    int Descriptor() const override { return Ends[0]; }
    bool TakeEvent() override {
        char byte = 0;
        return read(Ends[0], &byte, 1) == 1;
    }
};

// A device-change monitor over a pipe of the test's own: what Send writes is a burst of events.
class TDeviceChanges {
    // Taken before the source moves into the monitor, which owns the pipe from then on.
    int WriteEnd;

public:
    TDeviceChangeMonitor Monitor;

    TDeviceChanges() : TDeviceChanges(std::make_unique<TPipeEvents>()) {}
    // One event a byte; true when every byte went in.
    bool Send(const char *events = "x") {
        const size_t count = std::strlen(events);
        return write(WriteEnd, events, count) == static_cast<ssize_t>(count);
    }

private:
    explicit TDeviceChanges(std::unique_ptr<TPipeEvents> source)
        : WriteEnd(source->Ends[1]), Monitor(std::move(source)) {}
};
