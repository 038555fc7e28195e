// A thread-safe list of calls, each written as the stand-ins' trace writes it without the
// result: name(arguments), integers in decimal and texts in double quotes with C escapes.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class TCallLog {
public:
    void Add(std::string call);
    std::vector<std::string> Calls() const;
    void Clear();

    static std::string Quote(const char *text);

private:
    mutable std::mutex Mutex;
    std::vector<std::string> Entries;
};
