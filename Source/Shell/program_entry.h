#pragma once

#include <string>

struct StartupBackends;

// The game program from its command line (the whole text, beginning with the
// quoted program path) to its exit code: the splash, the long-lived services in
// order, Application::init, the rendering environment, the first menu, the main
// loop and the tear-down in reverse. An error outside the main loop tears down
// what was built, shows "An unexpected error occurred: " with its text in a box
// captioned "Corvane" and gives -1; init answering false gives 0.
int run_program(const std::string& command_line);
int run_program(const std::string& command_line, const StartupBackends& backends);
