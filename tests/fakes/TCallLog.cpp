#include "TCallLog.h"

#include <cstdio>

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
    if (text == nullptr)
        return "NULL";
    std::string out = "\"";
    for (const char *p = text; *p != '\0'; ++p) {
        const auto ch = static_cast<unsigned char>(*p);
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (ch < 0x20 || ch >= 0x7f) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02x", ch);
                out += buf;
            } else {
                out += static_cast<char>(ch);
            }
        }
    }
    return out + "\"";
}
