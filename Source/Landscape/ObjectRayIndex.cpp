#include "Source/Landscape/ObjectRayIndex.h"

#include <algorithm>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/Collision/collision_group.h"

void ObjectRayIndex::refresh(const std::set<qrn::Object3D*>& objects, std::uint64_t placements)
{
    if (built_at_ == placements) return;
    built_at_ = placements;
    by_x_.clear();
    by_z_.clear();
    large_.clear();
    max_radius_ = 0.0f;
    for (qrn::Object3D* object : objects) {
        if (!object->is_a(class_id::CollisionObject3D)) continue;
        auto* solid = static_cast<CollisionObject3D*>(object);
        const CollisionGroup& group = *solid->collision_group();
        const float radius = group.bounding_radius();
        if (radius > kLargeRadius) {
            large_.push_back(solid);
            continue;
        }
        const qrn::Vector3 centre = group.bounding_center();
        by_x_.push_back({centre.x, solid});
        by_z_.push_back({centre.z, solid});
        max_radius_ = std::max(max_radius_, radius);
    }
    const auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    std::sort(by_x_.begin(), by_x_.end(), by_key);
    std::sort(by_z_.begin(), by_z_.end(), by_key);
}

std::vector<ObjectRayIndex::Entry>::const_iterator ObjectRayIndex::lower_bound(const std::vector<Entry>& sorted,
                                                                               float key)
{
    return std::lower_bound(sorted.begin(), sorted.end(), key,
                            [](const Entry& entry, float value) { return entry.key < value; });
}
