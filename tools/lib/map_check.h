#pragma once

#include "tools/lib/map_files.h"

namespace qrn::tools {

// Loads a written map with the game's own loaders and compares it with what was
// meant: the terrain (world size, the height and the out-of-bounds flag of every
// sample), the obstacle cells, the graph's node and edge counts, that every edge's
// cell walk is clear and that a path leads from the first node to the last. The
// current folder must be the game folder whose data/maps/<name>/ holds the files.
// Throws std::runtime_error naming the first difference (the loaders' own errors
// pass out).
void check_map(const MapRecipe& recipe, const MapFiles& files);

}  // namespace qrn::tools
