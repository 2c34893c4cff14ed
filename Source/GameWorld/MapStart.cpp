#include <stdexcept>

#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/GameWorld/PlayFieldState.h"

// The program cannot load maps yet: starting one fails with a clear message,
// which the main loop reports as it reports any world that fails to start.

void PlayFieldDescription::start(const std::string& map_name)
{
    if (!load_scene(map_name)) throw std::runtime_error("Could not start map " + map_name);
}

bool PlayFieldDescription::load_scene(const std::string&) { return false; }

std::string PlayFieldDescription::spawn_group(const std::string& group_name, const std::string&)
{
    throw std::runtime_error("Could not spawn group " + group_name);
}

// Cars of a session are not taken yet.
void PlayFieldDescription::on_add_car(AddCarController&) {}
