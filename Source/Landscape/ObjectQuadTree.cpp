#include "Source/Landscape/ObjectQuadTree.h"

#include <algorithm>

#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Physics/Collision/collision_group.h"

ObjectQuadTree::ObjectQuadTree(const std::deque<CollisionInstance>& instances, const qrn::Vector3& min,
                               const qrn::Vector3& max)
    : instances_(&instances)
{
    nodes_.reserve(10);
    if (instances.empty()) {
        root_ = add_node(0.0f, 0.0f, 0.0f, -1);
        return;
    }
    root_ = add_node(min.x, min.z, std::max(max.x - min.x, max.z - min.z), -1);
    std::vector<std::int32_t> all(instances.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int32_t>(i);
    nodes_[static_cast<std::size_t>(root_)].instances = std::move(all);
    if (nodes_[static_cast<std::size_t>(root_)].instances.size() >= kLeafInstances) split(root_);
    visit_marks_.assign(instances.size(), 0);
}

std::int32_t ObjectQuadTree::add_node(float x, float z, float size, std::int32_t parent)
{
    // Grows ten nodes at a time; std::bad_alloc leaves the tree and reaches the caller.
    if (nodes_.size() == nodes_.capacity()) nodes_.reserve(nodes_.size() + 10);
    QuadTreeNode& node = nodes_.emplace_back();
    node.x = x;
    node.z = z;
    node.size = size;
    node.parent = parent;
    return static_cast<std::int32_t>(nodes_.size() - 1);
}

void ObjectQuadTree::fill(std::int32_t index, const std::vector<std::int32_t>& from)
{
    std::vector<std::int32_t> inside;
    {
        const QuadTreeNode& node = nodes_[static_cast<std::size_t>(index)];
        for (const std::int32_t i : from) {
            const CollisionInstance& instance = (*instances_)[static_cast<std::size_t>(i)];
            const float r = instance.bounding_radius;
            if (instance.position.x - r <= node.x + node.size && instance.position.x + r >= node.x &&
                instance.position.z - r <= node.z + node.size && instance.position.z + r >= node.z)
                inside.push_back(i);
        }
    }
    const bool splits = inside.size() >= kLeafInstances && nodes_[static_cast<std::size_t>(index)].size > kSmallestSplit;
    nodes_[static_cast<std::size_t>(index)].instances = std::move(inside);
    if (splits) split(index);
}

void ObjectQuadTree::split(std::int32_t index)
{
    const float x = nodes_[static_cast<std::size_t>(index)].x;
    const float z = nodes_[static_cast<std::size_t>(index)].z;
    const float half = nodes_[static_cast<std::size_t>(index)].size * 0.5f;
    const std::array<std::array<float, 2>, 4> corners{{{x, z}, {x + half, z}, {x, z + half}, {x + half, z + half}}};
    std::array<std::int32_t, 4> children{};
    for (std::size_t q = 0; q < 4; ++q) children[q] = add_node(corners[q][0], corners[q][1], half, index);
    nodes_[static_cast<std::size_t>(index)].children = children;
    // The node's list is read while its children fill (nodes_ may move meanwhile).
    const std::vector<std::int32_t> own = std::move(nodes_[static_cast<std::size_t>(index)].instances);
    nodes_[static_cast<std::size_t>(index)].instances.clear();
    for (const std::int32_t child : children) fill(child, own);
}

int ObjectQuadTree::query(float x, float, float z, float radius, int maximum, const QuadTreeNode** out) const
{
    int count = 0;
    if (root_ < 0 || maximum <= 0 || out == nullptr) return 0;
    query_node(root_, x - radius, z - radius, x + radius, z + radius, maximum, out, count);
    return count;
}

void ObjectQuadTree::query_node(std::int32_t index, float x0, float z0, float x1, float z1, int maximum,
                                const QuadTreeNode** out, int& count) const
{
    const QuadTreeNode& node = nodes_[static_cast<std::size_t>(index)];
    if (!(x0 <= node.x + node.size && z0 <= node.z + node.size && x1 >= node.x && z1 >= node.z)) return;
    if (node.is_leaf()) {
        if (count < maximum) out[count++] = &node;
        return;
    }
    for (const std::int32_t child : node.children) {
        if (count >= maximum) return;
        query_node(child, x0, z0, x1, z1, maximum, out, count);
    }
}

void ObjectQuadTree::begin_visits()
{
    if (++visit_mark_ == 0) {
        // The counter wrapped: old marks could look current.
        std::fill(visit_marks_.begin(), visit_marks_.end(), 0u);
        visit_mark_ = 1;
    }
}

bool ObjectQuadTree::first_visit(std::int32_t instance)
{
    if (instance < 0 || static_cast<std::size_t>(instance) >= visit_marks_.size()) return false;
    std::uint32_t& mark = visit_marks_[static_cast<std::size_t>(instance)];
    if (mark == visit_mark_) return false;
    mark = visit_mark_;
    return true;
}

void apply_collision_placement(CollisionInstance& instance)
{
    ModelEntry* entry = instance.model;
    if (entry == nullptr || entry->collision_placement == &instance) return;
    auto* prototype = static_cast<CollisionObject3D*>(entry->prototype.get());
    CollisionGroup& group = *prototype->collision_group();
    group.set_position(instance.position);
    group.set_orientation(instance.orientation);
    entry->collision_placement = &instance;
}

void ObjectManager::build_quadtree()
{
    State& s = *state_;
    s.quadtree.reset();
    s.quadtree = std::make_unique<ObjectQuadTree>(s.instances, s.bounds_min, s.bounds_max);
}
