#include "updater/command_line.h"

#include <string_view>

namespace updater {

CommandLine parse_command_line(int argc, const char* const* argv)
{
    CommandLine line;
    for (int i = 0; i < argc && argv[i] != nullptr && argv[i][0] != '\0'; ++i) {
        if (i > 0 && std::string_view(argv[i]) == "--yes")
            line.yes = true;
        else
            line.tokens.emplace_back(argv[i]);
    }
    return line;
}

}  // namespace updater
