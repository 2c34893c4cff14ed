#pragma once

#include <string>
#include <vector>

namespace qrn::tools {

// A profile file (data/profiles/*.xml) must be in the exact form the settings store
// writes: read with the game's store and saved again, it gives the same bytes.
// Answers one finding a line, empty when all is well.
std::vector<std::string> check_profile(const std::string& file);

}  // namespace qrn::tools
