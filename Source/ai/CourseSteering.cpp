// The behaviours that keep a car on its course: PathFollowing and AvoidSteep.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Object/Car/Car.h"
#include "Source/ai/AIProfile.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/SteeringBehaviours.h"
#include "Source/ai/SteeringOwner.h"
#include "Source/ai/SteeringSet.h"
#include "Source/ai/SteeringWorld.h"
#include "Source/ai/WaypointPaths.h"

namespace AISteering {

namespace {

// The waypoint path of the driver's path letter, or null when the map has no
// paths or the letter names none.
const std::vector<qrn::Vector3>* driver_path(SteeringOwner& me)
{
    const WaypointPaths* paths = me.waypoint_paths();
    const int letter = me.controller().path();
    if (paths == nullptr || letter < 0 || letter >= WaypointPaths::kPaths) return nullptr;
    return &paths->path(letter);
}

}  // namespace

void PathFollowing::restart(bool loop)
{
    loop_ = loop;
    select_nearest();
}

void PathFollowing::select_nearest()
{
    finished_ = false;
    const std::vector<qrn::Vector3>* path = driver_path(owner().owner());
    Car* car = owner().car();
    if (path == nullptr || path->empty() || car == nullptr) return;
    const qrn::Vector3& at = car->position();
    float best = 0.0f;
    int best_index = -1;
    for (int i = 0; i < static_cast<int>(path->size()); ++i) {
        const qrn::Vector3& w = (*path)[static_cast<std::size_t>(i)];
        if (WaypointPaths::is_unset(w)) continue;  // a waypoint the map never defined
        const float dx = w.x - at.x;
        const float dz = w.z - at.z;
        const float d2 = dx * dx + dz * dz;
        if (best_index < 0 || d2 < best) {
            best = d2;
            best_index = i;
        }
    }
    waypoint_index_ = std::max(best_index, 0);
}

void PathFollowing::step()
{
    const std::vector<qrn::Vector3>* path = driver_path(owner().owner());
    Car* car = owner().car();
    if (car == nullptr) return;
    const int n = path != nullptr ? static_cast<int>(path->size()) : 0;
    // Undefined waypoints are passed over as if reached.
    while (waypoint_index_ >= 0 && waypoint_index_ < n && WaypointPaths::is_unset((*path)[static_cast<std::size_t>(waypoint_index_)])) {
        ++waypoint_index_;
    }
    if (waypoint_index_ < 0 || waypoint_index_ >= n) {
        waypoint_index_ = 0;
        finished_ = true;
        return;
    }
    const qrn::Vector3& w = (*path)[static_cast<std::size_t>(waypoint_index_)];
    const qrn::Vector3 ground{w.x, 0.0f, w.z};
    const float d2 = (car->position() - ground).length_squared();
    SteeringSet& set = owner();
    if ((d2 > 20000.0f * 20000.0f || set.force_search() || set.path_mode()) && set.navigate(nullptr, &ground)) return;

    const float radius_setting = set.owner().profile().waypoint_radius * 10000.0f;
    const float radius = radius_setting != 0.0f ? radius_setting : set.waypoint_radius_fallback();
    qrn::Vector3 v{w.x - car->position().x, 0.0f, w.z - car->position().z};
    const float length2 = v.length_squared();
    if (length2 < radius * radius) {
        if (++waypoint_index_ >= n) {
            waypoint_index_ = 0;
            finished_ = true;
        }
        return;
    }
    const float length = std::sqrt(length2);
    if (length < 6000.0f) v *= 6000.0f / length;
    set.force().add(v);
}

void AvoidSteep::step()
{
    if (disabled) return;
    const ObstacleMap* map = steering_world::obstacles();
    Car* car = owner().car();
    if (map == nullptr || car == nullptr) return;
    SteeringOwner& me = owner().owner();
    const CarController& self = me.controller();
    const qrn::Vector3 fwd = car->transform().row(0);
    const qrn::Vector3& velocity = *self.velocity();
    const qrn::Vector3& p = *self.position();
    const float d = map->distance_at(p.x, p.z);
    const qrn::Vector3 g = map->gradient_at(p.x, p.z);
    const float ca = -qrn::dot(fwd, g);
    const float rd = me.profile().respect_for_black_distance;
    const float speed_mul = me.profile().respect_for_black_speedmul;

    if (d < 0.0f && std::fabs(rd) > 0.00001f &&
        (d > -rd || velocity.length() * 0.004f * speed_mul < std::fabs(d))) {
        // Turn aside, toward the side the car is moving to, and away from the blocked ground.
        qrn::Vector3 side = qrn::normalized_or_zero({-g.z, 0.0f, g.x});
        if (qrn::dot(side, velocity) < 0.0f) side = -side;
        const qrn::Vector3 w = qrn::normalized_or_zero({side.x + g.x, 0.0f, side.z + g.z});
        const float k = std::clamp(-d / rd, 0.0f, 1.0f);
        const float strength = (1.0f - k) * 25000.0f * std::clamp(ca, 0.0f, 1.0f);
        owner().force().add(w * strength);
    } else if (d >= 0.0f) {
        // On blocked ground: straight out along the field.
        owner().force().add(qrn::normalized_or_zero({g.x, 0.0f, g.z}) * 5000000.0f);
    }
}

}  // namespace AISteering
