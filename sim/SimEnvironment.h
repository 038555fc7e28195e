// Where the stand-ins find their files: the bench and the trace are named by environment
// variables, read at every use so that a test or a person can change them between calls.
#pragma once

#include <string>

namespace Sim {

// The path named by the variable, or empty when it is unset or empty. A relative path is taken
// from the directory the process started in, because the program changes its current
// directory into a firmware set while it programs.
std::string PathFromEnvironment(const char *variable);

inline constexpr const char *BenchVariable = "VELMORA_BENCH";
inline constexpr const char *TraceVariable = "VELMORA_TRACE";

} // namespace Sim
