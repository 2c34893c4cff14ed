#include "platform/win32/command_line.h"

#include <stdexcept>

namespace win32 {

std::string command_line(int argc, const char* const* argv, const std::function<bool(std::string_view)>& is_option_name)
{
    std::string text;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i] != nullptr ? argv[i] : "";
        if (i > 0 && argument.find('"') != std::string::npos)
            throw std::invalid_argument("The argument '" + argument +
                                        "' cannot be used: a start option's value cannot hold a double quote (\").");
        if (i > 0) text += ' ';
        if (i > 0 && !argument.empty() && argument[0] == '-' && is_option_name(std::string_view(argument).substr(1)))
            text += argument;
        else
            text += '"' + argument + '"';
    }
    return text;
}

}  // namespace win32
