#pragma once

#include <string>
#include <string_view>

// Case folding of ASCII letters, as the Windows path and registry layers
// compare names; other bytes pass unchanged.
namespace win32 {

inline std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace win32
