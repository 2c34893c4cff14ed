#pragma once

#include <string_view>

// The byte kinds of the Zml dialect, shared by its reader and its writer.
namespace qrn::zml_bytes {

// Whitespace is exactly tab, line feed and blank (a carriage return is none).
constexpr bool is_whitespace(char c) { return c == '\t' || c == '\n' || c == ' '; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool starts_identifier(char c) { return is_letter(c) || c == '_'; }
constexpr bool continues_identifier(char c) { return starts_identifier(c) || (c >= '0' && c <= '9'); }

constexpr bool is_identifier(std::string_view name)
{
    if (name.empty() || !starts_identifier(name.front())) return false;
    for (char c : name)
        if (!continues_identifier(c)) return false;
    return true;
}

}  // namespace qrn::zml_bytes
