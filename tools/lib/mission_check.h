#pragma once

#include <string>
#include <vector>

namespace qrn::tools {

// The objects the map start lets a mission script import: the shell's, the
// game world's and play field's, and the HUD's and its dialogue's.
extern const char* const kMissionScriptObjects[9];

// Every map folder "data/maps/<map>/" holds its mission script "map.qsf" (or
// the enciphered "map.qsf.enc"); a plain one has CR LF line ends, parses, and
// imports only the map start's nine objects. One finding a line.
std::vector<std::string> check_map_scripts(const std::string& data_root);

// One mission script's bytes, named `file` in the findings.
std::vector<std::string> check_map_script(const std::string& file, const std::string& bytes);

}  // namespace qrn::tools
