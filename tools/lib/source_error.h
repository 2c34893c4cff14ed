#pragma once

#include <stdexcept>
#include <string>

namespace qrn::tools {

// A fault in a hand-written source file. The message names the file, the line and
// the element (or directive) at fault: "<file>(<line>): <element>: <what>".
class SourceError : public std::runtime_error {
public:
    SourceError(const std::string& file, int line, const std::string& element, const std::string& what)
        : std::runtime_error(file + "(" + std::to_string(line) + "): " + element + ": " + what)
    {
    }
};

}  // namespace qrn::tools
