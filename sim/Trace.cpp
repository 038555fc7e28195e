/*
 * Builds and writes the trace lines. TTraceCall starts with "name(", each Arg adds a
 * comma-separated value, and Result, Out and Write close the parenthesis once. Write hands the
 * finished line to TraceLine, which reopens the trace file for every line, appends it and closes
 * it again. Quote gives string arguments in C-escaped form.
 */
#include "Trace.h"

#include "SimEnvironment.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Sim {

// For example, a tab becomes \t, a quote \" and byte 0x01 \x01. Bytes from 0x7f up are also
// escaped, so UTF-8 text appears as \x pairs.
std::string Quote(const char *text) {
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

TTraceCall::TTraceCall(const char *name) : Text(name) {
    Text += '(';
}

// Adds ", " before every argument except the first.
TTraceCall &TTraceCall::Separate() {
    if (!FirstArg)
        Text += ", ";
    FirstArg = false;
    return *this;
}

TTraceCall &TTraceCall::Arg(int64_t value) {
    Separate().Text += std::to_string(value);
    return *this;
}

TTraceCall &TTraceCall::Arg(const char *text) {
    Separate().Text += Quote(text);
    return *this;
}

TTraceCall &TTraceCall::ArgCallback(bool present) {
    Separate().Text += present ? "callback" : "NULL";
    return *this;
}

// Closing twice does nothing, so Result, then Out, then Write give "f(1) = 0 a=5" with one
// parenthesis.
void TTraceCall::CloseArgs() {
    if (!ArgsClosed)
        Text += ')';
    ArgsClosed = true;
}

TTraceCall &TTraceCall::Result(int64_t value) {
    CloseArgs();
    Text += " = " + std::to_string(value);
    return *this;
}

// Also closes the argument list when no Result came first.
TTraceCall &TTraceCall::Out(const char *name, int64_t value) {
    CloseArgs();
    Text += ' ';
    Text += name;
    Text += '=';
    Text += std::to_string(value);
    return *this;
}

void TTraceCall::Write() {
    CloseArgs();
    TraceLine(Text);
}

// The path is looked up and the file opened per line, so a change to the variable takes effect at
// the next line. If the variable is unset or the file cannot be opened, the line is dropped
// without any error.
void TraceLine(const std::string &line) {
    const std::string path = PathFromEnvironment(TraceVariable);
    if (path.empty())
        return;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::string text = line + '\n';
    // O_APPEND makes each write land whole at the end of the file.
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace Sim
