// The call trace: every operation of the three stand-ins appends one line to the file named by
// VELMORA_TRACE when it returns, e.g. `GetEanOrbel("qcany", 3) = 0 a=810017608 b=115`.
#pragma once

#include <cstdint>
#include <string>

namespace Sim {

// A text in double quotes with C escapes; NULL for a null pointer.
std::string Quote(const char *text);

// Builds one trace line: name, the arguments in order, the result and the out-values.
class TTraceCall {
public:
    explicit TTraceCall(const char *name);

    TTraceCall &Arg(int64_t value);
    TTraceCall &Arg(const char *text);
    TTraceCall &ArgCallback(bool present); // a callback pointer: "callback" or "NULL"
    TTraceCall &Result(int64_t value);
    TTraceCall &Out(const char *name, int64_t value);

    const std::string &Line() const { return Text; }
    // Appends the line to the trace file, if one is named.
    void Write();

private:
    TTraceCall &Separate();
    void CloseArgs();

    std::string Text;
    bool FirstArg = true;
    bool ArgsClosed = false;
};

// Appends one line to the trace file with a single write, so lines from several threads and
// libraries never interleave.
void TraceLine(const std::string &line);

} // namespace Sim
