#pragma once

#include <algorithm>
#include <string>

// Names that arrive from outside (a map name from the host, a car type, a
// player name) before they become parts of file paths or texts.

// True for 1 to 255 bytes without '\', '/', ':', ".." or control bytes.
// Inline, so that code linked without map start (the connection manager) can
// check names the host sends.
inline bool is_plain_data_name(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name.find("..") != std::string::npos) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '\\' || c == '/' || c == ':' || byte < 0x20 || byte == 0x7F;
    });
}

// The folder of map_name from the data-file index (ending in a separator).
// Throws std::runtime_error "Could not start map " + map_name when the name is
// not plain or no folder of that name lies under "maps".
std::string map_folder(const std::string& map_name);

// The name without control bytes, cut to 32 bytes.
std::string clean_player_name(const std::string& name);
