#pragma once

// Helpers shared by the fuzz targets. A target answers each input by loading it;
// a parser may refuse an input only with std::runtime_error (or a subclass).
// Anything else -- a crash, a sanitizer report, another exception, a broken
// round trip (fuzz_check) -- is a fault libFuzzer reports with the input.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corvane_fuzz {

inline std::string input_text(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A property every input must keep; aborts (a finding) with the message when not.
inline void fuzz_check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz property broken: %s\n", what);
    std::abort();
}

}  // namespace corvane_fuzz
