#pragma once

#include <string>
#include <vector>

namespace corvane_test {

// A check's findings as one text, a finding a line, to compare and print them whole.
inline std::string joined(const std::vector<std::string>& findings)
{
    std::string text;
    for (const std::string& finding : findings) text += finding + "\n";
    return text;
}

}  // namespace corvane_test
