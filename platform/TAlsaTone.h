// The synchronous beep through ALSA: a sine tone on the given playback device ("default"
// unless told otherwise), returning once it has sounded. Without a usable sound device it
// sounds nothing, returns at once and says so on stderr the first time only.
#pragma once

#include "TTone.h"

#include <atomic>
#include <string>

class TAlsaTone final : public TTone {
public:
    explicit TAlsaTone(std::string device = "default");
    void Beep(int frequencyHz, int durationMs) override;

private:
    void ReportNoDevice(const char *reason);

    std::string Device;
    std::atomic<bool> Reported{false};
};
