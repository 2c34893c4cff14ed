#pragma once

#include <string>

// Names that arrive from outside (a map name from the host, a car type, a
// player name) before they become parts of file paths or texts.

// True for 1 to 255 bytes without '\', '/', ':', ".." or control bytes.
bool is_plain_data_name(const std::string& name);

// The folder of map_name from the data-file index (ending in a separator).
// Throws std::runtime_error "Could not start map " + map_name when the name is
// not plain or no folder of that name lies under "maps".
std::string map_folder(const std::string& map_name);

// The name without control bytes, cut to 32 bytes.
std::string clean_player_name(const std::string& name);
