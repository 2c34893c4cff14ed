#pragma once

#include <string>
#include <vector>

namespace qrn::tools {

// The checks of the maps, environment objects and formations of a made data set, one
// finding a line, empty when all is well.

// Every folder "data/maps/<map>/": the files the terrain, obstacle and graph
// loaders and the fog, light and gravel readers need (the fixed blocks
// outofbound, boom0 and gopher included); its level model "<map>.quorin"
// loads, each waypoint path "wp_<path><nn>" is numbered from 00 without
// gaps, every sound node names a file of "data/sound", every environment
// instance and gravel object names an object of "data/graphics/environment"
// with a model file, every fort node's text is "<file>" LF "<clan>" (a fort
// file of "data/graphics/outposts", a clan word, no CR, no trailing break),
// and every texture of the level model, the sky and the objects the map
// places is found in the map's "textures", the model's folder or
// "data/textures". Needs the engine context's class registry.
std::vector<std::string> check_maps(const std::string& data_root);

// Two entries of one folder under "data" whose names differ only in case: the
// game's case-blind paths would find either.
std::vector<std::string> check_case_collisions(const std::string& data_root);

// The environment objects: no folder name begins with a word that the level
// loader reads as another node kind ("sound", "special", "areabox", "gibbox",
// "avoid", "<pickup>").
std::vector<std::string> check_environment_names(const std::string& data_root);

// The four formation files "data/ai/<side>_formations.txt": present, and
// without comments, commas, '#' or bytes above 127.
std::vector<std::string> check_formations(const std::string& data_root);
// One formation file's bytes.
std::vector<std::string> check_formation_text(const std::string& file, const std::string& bytes);

}  // namespace qrn::tools
