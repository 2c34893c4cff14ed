#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "Source/Landscape/MapRecords.h"
#include "engine/math/vector3.h"

// One square of the quadtree on the ground plane (y ignored), addressed by index.
struct QuadTreeNode {
    float x = 0.0f;  // minimum corner
    float z = 0.0f;
    float size = 0.0f;  // edge length
    // -1 for a leaf; otherwise (x, z), (x + size/2, z), (x, z + size/2), (x + size/2, z + size/2).
    std::array<std::int32_t, 4> children{-1, -1, -1, -1};
    std::int32_t parent = -1;
    // Indices of the static instances whose ground square touches this leaf
    // (empty for inner nodes).
    std::vector<std::int32_t> instances;

    bool is_leaf() const { return children[0] < 0; }
};

// The index of a map's static environment instances on the ground plane. An
// instance sits in every leaf its bounding square (position x/z +- radius)
// touches. A node with 6 or more instances is split while it is larger than
// 2500 units (the root whatever its size). Built once per map; queries
// allocate nothing. Construction throws std::bad_alloc when the tree cannot grow.
class ObjectQuadTree {
public:
    static constexpr std::size_t kLeafInstances = 6;
    static constexpr float kSmallestSplit = 2500.0f;

    // Indexes every instance; the root square starts at (min.x, min.z) with the
    // larger of the two ground extents as edge. Without instances the root is
    // an empty leaf.
    ObjectQuadTree(const std::deque<CollisionInstance>& instances, const qrn::Vector3& min, const qrn::Vector3& max);

    // Writes the leaves whose squares overlap the square around (x, z) of half
    // edge radius (touching counts), depth first in quadrant order, at most
    // maximum; returns their number. A root leaf is written whenever it overlaps.
    int query(float x, float y, float z, float radius, int maximum, const QuadTreeNode** out) const;

    const std::vector<QuadTreeNode>& nodes() const { return nodes_; }
    std::int32_t root() const { return root_; }

    // The instances a query already tested: begin_visits starts a query and
    // first_visit answers true once per instance index until the next
    // begin_visits. One query at a time; no allocation after the first.
    void begin_visits();
    bool first_visit(std::int32_t instance);

private:
    std::int32_t add_node(float x, float z, float size, std::int32_t parent);
    void fill(std::int32_t node, const std::vector<std::int32_t>& from);
    void split(std::int32_t node);
    void query_node(std::int32_t node, float x0, float z0, float x1, float z1, int maximum,
                    const QuadTreeNode** out, int& count) const;

    const std::deque<CollisionInstance>* instances_;
    std::vector<QuadTreeNode> nodes_;
    std::int32_t root_ = -1;
    std::vector<std::uint32_t> visit_marks_;
    std::uint32_t visit_mark_ = 0;
};

// Puts the instance's placement on its shared prototype's collision group
// unless the group carries it already (the model entry's collision_placement).
void apply_collision_placement(CollisionInstance& instance);
