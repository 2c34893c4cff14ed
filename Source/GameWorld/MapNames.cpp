#include "Source/GameWorld/MapNames.h"

#include <stdexcept>

#include "Source/Shell/data_file_index.h"

namespace {

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string map_folder(const std::string& map_name)
{
    std::string folder;
    if (!is_plain_data_name(map_name) || !DataFileIndex::find_file("maps", map_name, folder) || folder.empty())
        throw std::runtime_error("Could not start map " + map_name);
    return folder;
}

std::string clean_player_name(const std::string& name)
{
    std::string cleaned;
    for (const char c : name)
        if (!is_control(static_cast<unsigned char>(c))) cleaned.push_back(c);
    if (cleaned.size() > 32) cleaned.resize(32);
    return cleaned;
}
