// The detour navigation of a steering set: when the straight way to a goal is
// blocked, escape from blocked ground, follow the pursued car's trail, or
// drive along a path of the waypoint graph. All distances are in the ground
// plane (x, z).
#include <cmath>

#include "Source/InGame/Core/CarController.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/SteeringOwner.h"
#include "Source/ai/SteeringSet.h"
#include "Source/ai/SteeringWorld.h"
#include "Source/ai/WaypointGraph.h"

namespace {

constexpr float kEscapeOffset = 20.0f;
constexpr float kEscapeScale = 250.0f;
constexpr int kTrailTries = CarController::kTrackPoints;
constexpr float kShortcutRange = 5000.0f;
constexpr float kSearchInterval = 8.0f;
constexpr float kPathLife = 20.0f;
constexpr float kGoalDrift = 15000.0f;
constexpr float kLeastForce = 6000.0f;

// A trail index taken into the ring 0 .. 63, negative ones included.
std::int32_t wrap_trail(std::int32_t index)
{
    const std::int32_t m = index % kTrailTries;
    return m < 0 ? m + kTrailTries : m;
}

float distance2(float ax, float az, float bx, float bz) { return (ax - bx) * (ax - bx) + (az - bz) * (az - bz); }

const CarController* as_car(const Target* target)
{
    return target != nullptr && target->is_a(class_id::CarController) ? static_cast<const CarController*>(target)
                                                                       : nullptr;
}

// Node `index` of graph, or null when the index names no node.
const WaypointNode* path_node(const WaypointGraph* graph, std::int16_t index)
{
    if (graph == nullptr || index < 0 || index >= graph->node_count()) return nullptr;
    return &graph->node(index);
}

}  // namespace

bool SteeringSet::navigate(const Target* target, const qrn::Vector3* point)
{
    if (target == nullptr && point == nullptr) return false;
    const Target& self = owner_->controller();
    const qrn::Vector3& me = *self.position();
    const qrn::Vector3 goal = target != nullptr ? *target->position() : *point;
    const ObstacleMap* map = steering_world::obstacles();

    // A position that is not finite lies in no cell: nothing there can block the way.
    const bool placed = std::isfinite(me.x) && std::isfinite(me.z) && std::isfinite(goal.x) && std::isfinite(goal.z);
    const bool clear = target != nullptr ? owner_->knows_target(*target)
                                         : !placed || map == nullptr || map->line_clear(me.x, me.z, goal.x, goal.z);
    if (clear) {
        force_search_ = false;
        track_mode_ = false;
        path_mode_ = false;
        last_search_time_ = 0.0f;
        avoid_steep_.disabled = false;
        return false;
    }
    avoid_steep_.disabled = true;
    const float radius = self.radius();
    const float reach2 = 9.0f * radius * radius;  // within three radii a point counts as reached

    if (!path_mode_ && !track_mode_) {
        if (force_search_) {
            force_search_ = false;
            return search_path(me.x, me.z, goal);
        }
        if (map != nullptr && map->blocked(me.x, me.z)) {
            // Escape from the blocked cell along the distance field.
            const qrn::Vector3 g = map->gradient_at(me.x, me.z);
            const float d = map->distance_at(me.x, me.z);
            const qrn::Vector3 h = qrn::normalized_or_zero({g.x, 0.0f, g.z});
            force_.add(h * (std::fabs(d + kEscapeOffset) * kEscapeScale));
            return true;
        }
        if (const CarController* car = as_car(target); car != nullptr && map != nullptr) {
            track_index_ = wrap_trail(car->track_index);
            for (int i = 0; i < kTrailTries; ++i) {
                const CarController::TrackPoint& p = *car->track_point(track_index_);
                if (map->corridor_clear(me.x, me.z, p.x, p.z, radius)) {
                    sub_goal_x_ = p.x;
                    sub_goal_z_ = p.z;
                    tracked_target_ = car->handle();
                    track_mode_ = true;
                    return true;
                }
                track_index_ = wrap_trail(track_index_ - 1);  // one entry older
            }
        }
        return search_path(me.x, me.z, goal);
    }

    float tx = 0.0f;
    float tz = 0.0f;
    if (track_mode_ && !follow_track(target, me.x, me.z, reach2, tx, tz)) return true;
    if (path_mode_ && !follow_path(goal, me.x, me.z, reach2, radius, tx, tz)) return true;

    qrn::Vector3 v{tx - me.x, 0.0f, tz - me.z};
    const float length = v.length();
    if (length < kLeastForce) v = qrn::normalized_or_zero(v) * kLeastForce;
    force_.add(v);
    return true;
}

bool SteeringSet::search_path(float me_x, float me_z, const qrn::Vector3& goal)
{
    const float now = steering_world::game_time();
    if (now < last_search_time_ + kSearchInterval) return true;
    last_search_time_ = now;
    const WaypointGraph* graph = steering_world::graph();
    if (graph != nullptr && graph->find_path(me_x, me_z, goal.x, goal.z, path_)) {
        sub_goal_x_ = goal.x;
        sub_goal_z_ = goal.z;
        path_mode_ = true;
    }
    return true;
}

// The trail point to drive to, advancing along the trail when the car is near
// the current one or sees the next one close by; false (track mode left) when
// the target changed or its ring moved on.
bool SteeringSet::follow_track(const Target* target, float me_x, float me_z, float reach2, float& tx, float& tz)
{
    const CarController* car = as_car(target);
    if (car == nullptr || car->handle() != tracked_target_) {
        track_mode_ = false;
        return false;
    }
    const CarController::TrackPoint& p0 = *car->track_point(wrap_trail(track_index_));
    const CarController::TrackPoint& p1 = *car->track_point(wrap_trail(track_index_ + 1));
    if (p0.x != sub_goal_x_ || p0.z != sub_goal_z_) {
        track_mode_ = false;
        return false;
    }
    tx = p0.x;
    tz = p0.z;
    const ObstacleMap* map = steering_world::obstacles();
    const float radius = owner_->controller().radius();
    if (distance2(me_x, me_z, p0.x, p0.z) < reach2 ||
        (distance2(me_x, me_z, p1.x, p1.z) < kShortcutRange * kShortcutRange && map != nullptr &&
         map->corridor_clear(me_x, me_z, p1.x, p1.z, radius))) {
        track_index_ = wrap_trail(track_index_ + 1);
        sub_goal_x_ = p1.x;
        sub_goal_z_ = p1.z;
        tx = p1.x;
        tz = p1.z;
    }
    return true;
}

// The graph node to drive to, dropping reached nodes and taking a shortcut
// past the next one when the one after it is near and in sight; false (path
// mode left) when the goal drifted, the path aged or ran out, or names no node.
bool SteeringSet::follow_path(const qrn::Vector3& goal, float me_x, float me_z, float reach2, float radius, float& tx,
                              float& tz)
{
    const float now = steering_world::game_time();
    const WaypointGraph* graph = steering_world::graph();
    const WaypointNode* next = path_.empty() ? nullptr : path_node(graph, path_.back());
    if (distance2(goal.x, goal.z, sub_goal_x_, sub_goal_z_) > kGoalDrift * kGoalDrift ||
        now > last_search_time_ + kPathLife || next == nullptr) {
        path_mode_ = false;
        return false;
    }
    if (distance2(next->x, next->z, me_x, me_z) < reach2) {
        path_.pop_back();
        next = path_.empty() ? nullptr : path_node(graph, path_.back());
        if (next == nullptr) {
            path_mode_ = false;
            return false;
        }
    } else if (path_.size() > 1) {
        const WaypointNode* after = path_node(graph, path_[path_.size() - 2]);
        if (after == nullptr) {
            path_mode_ = false;
            return false;
        }
        const ObstacleMap* map = steering_world::obstacles();
        if (distance2(me_x, me_z, after->x, after->z) < kShortcutRange * kShortcutRange && map != nullptr &&
            map->corridor_clear(me_x, me_z, after->x, after->z, radius)) {
            path_.pop_back();
            next = after;
        }
    }
    tx = next->x;
    tz = next->z;
    return true;
}
