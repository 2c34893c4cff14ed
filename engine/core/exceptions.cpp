#include "engine/core/exceptions.h"

#include <sstream>

namespace qrn {
namespace {

std::string assertion_message(const std::string& expression, const std::string& file, int line)
{
    std::ostringstream text;
    text << "The assertion\n\n  " << expression << "\n\nfailed on line " << line << " of " << file << ".";
    return text.str();
}

}  // namespace

AssertionException::AssertionException(std::string expression, std::string file, int line)
    : std::logic_error(assertion_message(expression, file, line)),
      expression_(std::move(expression)),
      file_(std::move(file)),
      line_(line)
{
}

}  // namespace qrn
