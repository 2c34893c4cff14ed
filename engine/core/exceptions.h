#pragma once

#include <stdexcept>
#include <string>

namespace qrn {

// A broken internal invariant. what() reads
// "The assertion\n\n  <expression>\n\nfailed on line <line> of <file>."
class AssertionException : public std::logic_error {
public:
    AssertionException(std::string expression, std::string file, int line);

    const std::string& expression() const noexcept { return expression_; }
    const std::string& file() const noexcept { return file_; }
    int line() const noexcept { return line_; }

private:
    std::string expression_;
    std::string file_;
    int line_;
};

// A fault of script code; the only kind of exception a script's try statement catches.
class ScriptError : public std::runtime_error {
public:
    explicit ScriptError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qrn

// Throws qrn::AssertionException with the condition's source text when it is false.
#define QRN_ASSERT(condition)                                              \
    do {                                                                   \
        if (!(condition)) throw ::qrn::AssertionException(#condition, __FILE__, __LINE__); \
    } while (false)
