#pragma once

#include <cctype>

// The characters of a register or constant name in vs.1.1 fragment text.
namespace vplink {

inline bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

}  // namespace vplink
