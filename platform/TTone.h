// The platform's synchronous beep: sounds a tone and returns when it has sounded.
#pragma once

class TTone {
public:
    virtual ~TTone() = default;
    virtual void Beep(int frequencyHz, int durationMs) = 0;
};
