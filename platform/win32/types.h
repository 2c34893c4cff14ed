#pragma once

#include <cstdint>

namespace win32 {

// The Windows 32-bit unsigned word, as flags, sizes and value types are passed.
using DWORD = std::uint32_t;

}  // namespace win32
