#pragma once

#include <string>
#include <vector>

namespace updater {

// The updater's command line: the tokens the worker sees (the first is the
// program itself) and the "--yes" switch, which answers OK to every question.
struct CommandLine {
    std::vector<std::string> tokens;
    bool yes = false;
};

// Takes the arguments as the shell split them. An empty argument ends the
// arguments: nothing after it counts. "--yes" may stand anywhere after the program.
CommandLine parse_command_line(int argc, const char* const* argv);

}  // namespace updater
