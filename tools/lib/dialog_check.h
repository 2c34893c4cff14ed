#pragma once

#include <string>
#include <vector>

namespace qrn::tools {

// The dialogue file "data/dialog/game_dialog.xml" of a made data set: CR LF
// line ends, and the game's own reader takes it for every map of the set (its
// acts, stage, scenes and portraits; a portrait that is missing fails the
// read); every voice a line names lies in the dialogue folder. Answers one
// finding a line, empty when all is well. Reads from the data folder as the
// game does, relative to the working folder, which it changes for the read and
// restores. Needs the engine context.
std::vector<std::string> check_dialog(const std::string& data_root);

}  // namespace qrn::tools
