/*
 * Each method takes the one mutex, so calls may be recorded from several threads; Calls hands back
 * a copy taken under the lock.
 */
#include "TCallLog.h"

#include "Trace.h"

void TCallLog::Add(std::string call) {
    std::lock_guard lock(Mutex);
    Entries.push_back(std::move(call));
}

std::vector<std::string> TCallLog::Calls() const {
    std::lock_guard lock(Mutex);
    return Entries;
}

void TCallLog::Clear() {
    std::lock_guard lock(Mutex);
    Entries.clear();
}

std::string TCallLog::Quote(const char *text) {
    return Sim::Quote(text); // exactly as the stand-ins' trace writes texts
}
