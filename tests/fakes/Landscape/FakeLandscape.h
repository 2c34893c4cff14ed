#pragma once

#include <functional>
#include <utility>

#include "Source/Landscape/Landscape.h"
#include "tests/fakes/support/CallLog.h"

// The fake terrain: a height function (flat at 0 unless a test sets one), a
// playable rectangle for contains, normals pointing up, a ray cast against the
// height function, a constant light, a small heightmap block, and recorded
// calls to load, stamp_block, apply_crater and update_gravel. Nothing is read
// from files.
namespace fake_landscape {

struct Terrain {
    CallLog log;
    bool quiet_gravel = false;  // update_gravel logs nothing (benchmarks)
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
    float min_x = 0.0f, min_z = -10000.0f, max_x = 10000.0f, max_z = 0.0f;  // what contains accepts
    std::pair<float, float> world_size{10000.0f, 10000.0f};
    float surface = 1.0f;
    std::uint32_t light = 0x7F7F7F;
    TerrainBlock block;  // what heightmap_data answers
};

// The fake state of landscape (made with it, dropped with it).
Terrain& terrain(const Landscape& landscape);

// What load answers (true unless a test sets false). Like the real terrain,
// load turns the locator to the map's folder when the data-file index knows it.
bool& load_answer();

}  // namespace fake_landscape
