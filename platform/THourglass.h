// Shows the hourglass (wait) cursor for its lifetime and restores the normal cursor on every
// exit, exceptions included.
#pragma once

class THourglass {
public:
    THourglass();
    ~THourglass();
    THourglass(const THourglass &) = delete;
    THourglass &operator=(const THourglass &) = delete;
};
