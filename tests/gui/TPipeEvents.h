// Device-change events that a test sends itself: each byte written to Ends[1] is one event.
#pragma once

#include "TDeviceChangeMonitor.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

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
