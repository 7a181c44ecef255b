#pragma once

#include <cstdio>
#include <cstdlib>

// A property of a fuzz target that must hold: when it does not, say where
// and stop, so libFuzzer keeps the input.
[[noreturn]] inline void fuzzPropertyBroken(const char *file, int line)
{
    std::fprintf(stderr, "property broken at %s:%d\n", file, line);
    std::abort();
}

#define check(ok) ((ok) ? void() : fuzzPropertyBroken(__FILE__, __LINE__))
