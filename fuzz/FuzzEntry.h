// What every fuzz entry function shares: its declaration, which libFuzzer calls in a fuzz build
// and the replay program calls in an ordinary build, and the check that ends the run when one of
// the program's rules does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Aborts, so that libFuzzer keeps the input as a crash and the replay test fails on it.
[[noreturn]] inline void FuzzCheckFailed(const char *condition, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))
