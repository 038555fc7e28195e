// Ends the process when the walkthrough has not finished by its deadline. It watches from a
// thread of its own, so that it also fires while the UI thread is stuck in a call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class TWatchdog {
public:
    explicit TWatchdog(std::chrono::seconds limit);
    ~TWatchdog();
    TWatchdog(const TWatchdog &) = delete;
    TWatchdog &operator=(const TWatchdog &) = delete;

    // What the walkthrough is doing now; the time-out message names it.
    void SetStep(const std::string &step);

private:
    void Watch(std::chrono::steady_clock::time_point deadline);

    std::chrono::seconds Limit;
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stopping = false; // under Mutex
    std::string Step;      // under Mutex
    std::thread Thread;
};
