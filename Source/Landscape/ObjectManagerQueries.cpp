// The object manager's queries: rays and sight over the created objects and
// the static instances, targets in cones and spheres, area boxes and the
// look-ups by name.

#include <cfloat>
#include <cmath>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/Clan.h"
#include "Source/InGame/Core/Target.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Physics/Collision/collision_group.h"
#include "Source/Physics/Collision/contact_list.h"
#include "engine/scene/camera.h"

namespace {

// Leaves a ray cast and a proximity query visit at most.
constexpr int kRayLeaves = 5000;
constexpr int kProximityLeaves = 2560;
// The hit classification of car wheels, which never block a line of sight.
constexpr std::int32_t kWheelKind = 4;

// The manager's quadtree leaves around the sphere, into the state's scratch
// array (grown once to the largest maximum); 0 without a quadtree.
int query_leaves(ObjectManager::State& s, const qrn::Vector3& centre, float radius, int maximum)
{
    if (!s.quadtree) return 0;
    if (s.leaf_scratch.size() < static_cast<std::size_t>(kRayLeaves)) s.leaf_scratch.resize(kRayLeaves);
    s.quadtree->begin_visits();
    return s.quadtree->query(centre.x, centre.y, centre.z, radius, maximum, s.leaf_scratch.data());
}

// The prototype of an instance when it is a visible collision object, else null.
CollisionObject3D* collidable_prototype(const CollisionInstance& instance)
{
    if (instance.model == nullptr || !instance.model->prototype) return nullptr;
    LODObject3D* prototype = instance.model->prototype.get();
    if (!prototype->is_a(class_id::CollisionObject3D) || !prototype->is_visible()) return nullptr;
    return static_cast<CollisionObject3D*>(prototype);
}

// Walks the static instances the quadtree finds around the sphere, each once,
// calling visit (index, instance, prototype) for those with a visible
// collision prototype; visit answers false to stop.
template <class Visit>
void for_each_instance(ObjectManager::State& s, const qrn::Vector3& centre, float radius, int maximum, Visit visit)
{
    const int leaves = query_leaves(s, centre, radius, maximum);
    for (int l = 0; l < leaves; ++l)
        for (const std::int32_t index : s.leaf_scratch[static_cast<std::size_t>(l)]->instances) {
            CollisionInstance& instance = s.instances[static_cast<std::size_t>(index)];
            CollisionObject3D* prototype = collidable_prototype(instance);
            if (prototype == nullptr || !s.quadtree->first_visit(index)) continue;
            if (!visit(instance, prototype)) return;
        }
}

float cast_ray(const ObjectManager& manager, ObjectManager::State& s, const std::set<qrn::Object3D*>& objects,
               ObjectRayIndex& index, bool skip_wheels, qrn::Object3D** out_object, RayHit* out_hit,
               const qrn::Vector3& origin, const qrn::Vector3& direction, float length)
{
    const Ray ray{origin, direction, length};
    float best = FLT_MAX;
    const CollisionObject3D* best_object = nullptr;
    RayHit hit;
    // Of equally near hits the object first in the set's order (by address) counts.
    const auto test = [&](CollisionObject3D& object, bool created) {
        const float t = object.collision_group()->ray_cast(ray, hit);
        if (t < 0.0f) return;
        if (t < best || (created && t == best && best_object != nullptr && &object < best_object)) {
            best = t;
            best_object = created ? &object : nullptr;
            if (out_hit != nullptr) *out_hit = hit;
            if (out_object != nullptr) *out_object = &object;
        }
    };
    index.refresh(objects, s.placements);
    index.for_each_near(origin, origin + direction * length, [&](CollisionObject3D* solid) {
        if (solid->is_a(class_id::PickUp) || !solid->is_visible()) return;
        if (skip_wheels && manager.object_kind(solid) == kWheelKind) return;
        test(*solid, true);
    });
    for_each_instance(s, origin + direction * (length * 0.5f), length * 0.5f, kRayLeaves,
                      [&](CollisionInstance& instance, CollisionObject3D* prototype) {
                          apply_collision_placement(instance);
                          test(*prototype, false);
                          return true;
                      });
    return best == FLT_MAX ? -1.0f : best;
}

// The walk over the registered targets shared by the target queries: accept
// (target, its position) decides; accepted handles go to out until maximum.
// The position is asked once per target: a car works it out afresh each time.
template <class Accept>
int collect_targets(const ObjectHandleTable& handles, int maximum, ObjectHandle* out, Accept accept)
{
    if (out == nullptr || maximum <= 0) return 0;
    int count = 0;
    for (std::int32_t i = 0; i < handles.entry_count() && count < maximum; ++i) {
        Target* target = handles.entry_object(i);
        if (target == nullptr || target->is_a(class_id::AimTarget)) continue;
        const qrn::Vector3* position = target->position();
        if (position == nullptr) continue;
        if (accept(*target, *position)) out[count++] = handles.entry_handle(i);
    }
    return count;
}

bool in_cone(const qrn::Vector3& target_position, const qrn::Vector3& position, const qrn::Matrix& orientation,
             float cos_threshold, float range)
{
    const qrn::Vector3 d = target_position - position;
    const float flat = std::sqrt(d.x * d.x + d.z * d.z);
    const float hx = flat == 0.0f ? 1.0f : d.x / flat;
    const float hz = flat == 0.0f ? 0.0f : d.z / flat;
    const float score = orientation.m[0][0] * hx + orientation.m[0][2] * hz;
    return score > cos_threshold && d.length() < range;
}

}  // namespace

float ObjectManager::ray_cast(qrn::Object3D** out_object, RayHit* out_hit, const qrn::Vector3& origin,
                              const qrn::Vector3& direction, float length)
{
    return cast_ray(*this, *state_, state_->solid_set, state_->solid_index, false, out_object, out_hit, origin,
                    direction, length);
}

float ObjectManager::sight_ray_cast(qrn::Object3D** out_object, RayHit* out_hit, const qrn::Vector3& origin,
                                    const qrn::Vector3& direction, float length)
{
    return cast_ray(*this, *state_, state_->collision_set, state_->collision_index, true, out_object, out_hit,
                    origin, direction, length);
}

bool ObjectManager::line_of_sight(ObjectHandle a, ObjectHandle b)
{
    SightEnd from;
    return sight_end(a, from) && line_of_sight(from, b);
}

bool ObjectManager::sight_end(ObjectHandle handle, SightEnd& out)
{
    const Target* target = object_from_handle(handle);
    // position() works the place out afresh on every call (a car from its body): asked once.
    const qrn::Vector3* position = target != nullptr ? target->position() : nullptr;
    if (position == nullptr) return false;
    qrn::Vector3 offset;
    out.handle = handle;
    out.point = target->vis_offset(offset) + *position;
    out.radius = target->radius();
    return true;
}

bool ObjectManager::line_of_sight(const SightEnd& from, ObjectHandle b)
{
    SightEnd to;
    if (!sight_end(b, to)) return false;
    const qrn::Vector3& pa = from.point;
    const qrn::Vector3 d = to.point - pa;
    const float gap = d.length() - (from.radius + to.radius);
    if (gap <= 0.0f) return true;
    const qrn::Vector3 u = qrn::normalized_or_zero(d);
    const qrn::Vector3 start = pa + u * from.radius;
    if (state_->landscape != nullptr) {
        ContactRecord ground;
        if (state_->landscape->ray_cast(start, u, gap, ground) != -1.0f) return false;
    }
    RayHit hit;
    return sight_ray_cast(nullptr, &hit, start, u, gap) == -1.0f;
}

int ObjectManager::find_target_in_cone(const qrn::Vector3& position, const qrn::Matrix& orientation,
                                       float cos_threshold, float range, int maximum, ObjectHandle* out)
{
    return collect_targets(state_->handles, maximum, out, [&](const Target&, const qrn::Vector3& at) {
        return in_cone(at, position, orientation, cos_threshold, range);
    });
}

int ObjectManager::find_enemy_in_cone(const Clan* clan, const qrn::Vector3& position, const qrn::Matrix& orientation,
                                      float cos_threshold, float range, int maximum, ObjectHandle* out)
{
    return collect_targets(state_->handles, maximum, out, [&](const Target& target, const qrn::Vector3& at) {
        // A searcher without a clan is an enemy of every target.
        const bool enemy = clan == nullptr || clan->is_enemy(target.clan());
        return enemy && in_cone(at, position, orientation, cos_threshold, range);
    });
}

int ObjectManager::find_targets_in_radius(float x, float y, float z, float radius, int maximum, ObjectHandle* out)
{
    const qrn::Vector3 centre{x, y, z};
    return collect_targets(state_->handles, maximum, out, [&](const Target&, const qrn::Vector3& p) {
        // The asking object itself lies at the centre.
        if (p == centre) return false;
        return (p - centre).length_squared() < radius * radius;
    });
}

int ObjectManager::proximity_query(float x, float y, float z, float radius, int maximum, qrn::Object3D** out)
{
    if (out == nullptr || maximum <= 0) return 0;
    State& s = *state_;
    const qrn::Vector3 p{x, y, z};
    int count = 0;
    for (qrn::Object3D* object : s.solid_set) {
        if (count >= maximum) return count;
        if (object->is_a(class_id::PickUp)) continue;
        const auto& solid = static_cast<const CollisionObject3D&>(*object);
        if (!solid.is_visible()) continue;
        const float reach = solid.bounding_radius() + radius;
        if ((p - solid.world_centre()).length_squared() < reach * reach) out[count++] = object;
    }
    for_each_instance(s, p, radius, kProximityLeaves, [&](CollisionInstance& instance, CollisionObject3D* prototype) {
        if (count >= maximum) return false;
        const float reach = instance.bounding_radius + radius;
        if ((p - instance.position).length_squared() < reach * reach) out[count++] = prototype;
        return count < maximum;
    });
    return count;
}

std::vector<std::string> ObjectManager::areaboxes_at(float x, float y, float z) const
{
    std::vector<std::string> names;
    for (const AreaBox& box : state_->area_boxes) {
        const qrn::Vector3 l = box.inverse.transform_point({x, y, z});
        if (box.min.x < l.x && l.x < box.max.x && box.min.y < l.y && l.y < box.max.y && box.min.z < l.z &&
            l.z < box.max.z)
            names.push_back(box.name);
    }
    return names;
}

bool ObjectManager::areabox_flag(const std::string& name) const
{
    for (const AreaBox& box : state_->area_boxes)
        if (box.name == name) return box.flag;
    return false;
}

qrn::Vector3 ObjectManager::areabox_position(const std::string& name) const
{
    for (const AreaBox& box : state_->area_boxes)
        if (box.name == name) return box.position;
    return {};
}

qrn::Camera* ObjectManager::find_named_object(const std::string& name) const
{
    for (qrn::Camera* camera : state_->cameras)
        if (camera->name() == name) return camera;
    return nullptr;
}

AnimatedObject* ObjectManager::find_animated_object(const std::string& name)
{
    for (AnimatedObject& animated : state_->animated_objects)
        if (animated.node != nullptr && animated.node->name() == name) return &animated;
    return nullptr;
}
