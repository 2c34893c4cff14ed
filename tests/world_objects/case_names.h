#pragma once

#include <cctype>
#include <string>

namespace world_test {

// A test-name suffix from a case's description: letters and digits kept,
// everything else turned into underscores.
inline std::string case_name(const char* what)
{
    std::string name;
    for (const char* c = what; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

}  // namespace world_test
