#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/math/vector3.h"

class CollisionObject3D;

namespace qrn {
class Object3D;
}

// The created collision objects of one of the object manager's sets sorted
// along x and along z by the centres of their groups' bounding spheres, so a
// ray looks only at the objects whose spheres it can reach along the axis on
// which it is shorter. Rebuilt on the first query after anything moved; the
// storage is kept, so rebuilding allocates nothing once the set has reached
// its size. Objects larger than kLargeRadius are always visited.
class ObjectRayIndex {
public:
    static constexpr float kLargeRadius = 2000.0f;

    // Rebuilds from objects (collision objects only) unless it was built at this placement count.
    void refresh(const std::set<qrn::Object3D*>& objects, std::uint64_t placements);

    // Calls visit(object) for every indexed object whose bounding sphere the
    // segment from a to b may reach (a superset of those it reaches), each once.
    template <class Visit>
    void for_each_near(const qrn::Vector3& a, const qrn::Vector3& b, Visit visit) const
    {
        for (CollisionObject3D* object : large_) visit(object);
        const bool along_x = std::abs(b.x - a.x) <= std::abs(b.z - a.z);
        const std::vector<Entry>& sorted = along_x ? by_x_ : by_z_;
        const float lo = (along_x ? std::min(a.x, b.x) : std::min(a.z, b.z)) - max_radius_;
        const float hi = (along_x ? std::max(a.x, b.x) : std::max(a.z, b.z)) + max_radius_;
        for (auto it = lower_bound(sorted, lo); it != sorted.end() && it->key <= hi; ++it) visit(it->object);
    }

    // How many objects the last refresh indexed, large ones included.
    std::size_t size() const noexcept { return by_x_.size() + large_.size(); }

private:
    struct Entry {
        float key;  // the centre's coordinate on the array's axis
        CollisionObject3D* object;
    };

    static std::vector<Entry>::const_iterator lower_bound(const std::vector<Entry>& sorted, float key);

    std::vector<Entry> by_x_;
    std::vector<Entry> by_z_;
    std::vector<CollisionObject3D*> large_;
    float max_radius_ = 0.0f;  // of the sorted entries
    std::uint64_t built_at_ = ~std::uint64_t{0};
};
