#pragma once

#include <string>
#include <string_view>

// Text in the Windows ANSI code pages that the game's data was written in.
namespace win32 {

// Converts Windows-1251 (Cyrillic) bytes to UTF-8. ASCII passes unchanged; the
// one byte the code page leaves undefined (0x98) becomes U+FFFD.
std::string cp1251_to_utf8(std::string_view text);

}  // namespace win32
