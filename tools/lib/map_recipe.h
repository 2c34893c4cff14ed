#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/zml_source.h"

namespace qrn::tools {

// World units from one map sample to the next, along x and along z.
inline constexpr float kSample = 250.0f;

// A map recipe (".map", Zml), read by qrn-mkmap. Positions are in samples (column
// x, row z: world x = 250 x, world z = -250 z); heights are world units above the
// flat ground (one height step is 25 units).
//   <map size=".." seed=".." scene="level.scene" slope_limit=".." grid=".."
//        first_node="x z" last_node="x z">
//     <ground height surface gravel blend/>          the base of every sample
//     <noise amplitude cell/>                        seeded value noise on the heights
//     <hill x z radius height/>                      a smooth round hill
//     <ramp x0 z0 x1 z1 width height0 height1/>      a straight slope
//     <pad x z radius height floor="yes|no"/>        a flat disc (last word on heights)
//     <rim width height/>                            out-of-bounds border rising outward
//     <zone x0 z0 x1 z1 surface gravel/>             surface and gravel mask of a rectangle
//     <blend from to/>                               texture blend 0 at height `from`, 255 at `to`
//     <sun direction="x y z" dark bright toplight/>  baked shading and the top-light colour
//     <blocked x z radius/>                          an extra blocked disc
//     <footprint text radius/>                       scene models whose text (its first line,
//                                                    for fort places) is `text` block a disc
//                                                    (radius in world units)
//     <spawn node/>                                  a scene node that must stand on free ground
//     <block name size kind="flat|crater|mound" depth out_of_bounds="yes|no"/>
//   </map>
// Every element keeps its source line, so a refusal can name recipe and line.
struct MapRecipe {
    struct Hill {
        float x, z, radius, height;
        int line;
    };
    struct Ramp {
        float x0, z0, x1, z1, width, height0, height1;
        int line;
    };
    struct Pad {
        float x, z, radius, height;
        bool floor;
        int line;
    };
    struct Zone {
        int x0, z0, x1, z1;  // inclusive sample rectangle
        int surface, gravel;
        int line;
    };
    struct Disc {
        float x, z, radius;
        int line;
    };
    struct Footprint {
        std::string text;
        float radius;  // world units
        int line;
    };
    struct Spawn {
        std::string node;
        int line;
    };
    struct Block {
        std::string name;
        int size;
        std::string kind;  // "flat", "crater" or "mound"
        float depth;       // world units the centre moves (down for a crater, up for a mound)
        bool out_of_bounds;
        int line;
    };

    std::string file;  // the recipe's path, for messages
    std::string name;  // the map's name: the recipe's file stem
    int line = 1;      // the <map> element's line
    int size = 129;
    std::uint32_t seed = 1;
    std::string scene;         // the level scene, relative to the recipe's folder; may be empty
    float slope_limit = 1.0f;  // height over distance, above which a cell is blocked
    int grid = 8;              // waypoint spacing in samples
    float ground_height = 0, noise_amplitude = 0;
    int noise_cell = 8;
    int ground_surface = 200, ground_gravel = 255, ground_blend = 0;
    float blend_from = 0, blend_to = 1000;
    float sun[3] = {0.5f, 0.7f, 0.5f};
    int dark = 96, bright = 180;
    std::uint32_t toplight = 0xFF808080u;
    int rim_width = 0;
    float rim_height = 0;
    std::vector<Hill> hills;
    std::vector<Ramp> ramps;
    std::vector<Pad> pads;
    std::vector<Zone> zones;
    std::vector<Disc> blocked;
    std::vector<Footprint> footprints;
    std::vector<Spawn> spawns;
    std::vector<Block> blocks;

    // Throws SourceError "<file>(<line>): <element>: <what>".
    [[noreturn]] void fail(int at_line, const std::string& element, const std::string& what) const;
};

// Reads the recipe. The map's name is the stem of the source's file name. Throws
// SourceError for unknown elements or attributes, values out of range, a size
// outside 9..4096, and a missing "outofbound", "boom0" or "gopher" block.
MapRecipe read_map_recipe(const ZmlSource& source);

// What the level scene contributes: the discs its footprint models and avoid
// volumes block, and the positions of the recipe's spawn nodes (in samples).
struct ScenePlacements {
    struct Area {
        float x, z;            // centre, samples
        float half_x, half_z;  // half extents in samples; half_z < 0 marks a disc of radius half_x
        std::string node;
    };
    struct Point {
        float x, z;
        std::string node;
        int line;  // the recipe's <spawn> line
    };
    std::vector<Area> areas;
    std::vector<Point> spawns;
};

// Reads the root elements of a ".scene" description (z up: a node at x y z stands
// at world x, -y): models whose <text> (or its first line) is a recipe footprint, boxes and cylinders
// whose name starts with "avoid_box" or "avoid_cylinder" (their size), and the
// spawn nodes the recipe names (a missing one is refused at the recipe's line).
ScenePlacements read_scene_placements(const ZmlSource& scene, const MapRecipe& recipe);

}  // namespace qrn::tools
