// A FIFO planted at a path the program reads, directly or behind a symlink. Should a reader open
// it and wait for a writer, the FIFO lets it go after a few seconds, so that a test of such a
// reader fails by its time instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

class TPlantedFifo {
public:
    static constexpr std::chrono::seconds Release{3};

    TPlantedFifo(const std::string &path, bool behindLink) {
        const std::string fifo = behindLink ? path + ".fifo" : path;
        ::mkfifo(fifo.c_str(), 0600);
        if (behindLink)
            ::symlink(fifo.c_str(), path.c_str());
        Releaser = std::thread([this, fifo] {
            std::unique_lock lock(Lock);
            if (Stopped.wait_for(lock, Release, [this] { return Stop; }))
                return;
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                ::close(writer);
        });
    }
    ~TPlantedFifo() {
        {
            const std::lock_guard lock(Lock);
            Stop = true;
        }
        Stopped.notify_all();
        Releaser.join();
    }
    TPlantedFifo(const TPlantedFifo &) = delete;
    TPlantedFifo &operator=(const TPlantedFifo &) = delete;

private:
    std::mutex Lock;
    std::condition_variable Stopped;
    bool Stop = false;
    std::thread Releaser;
};
