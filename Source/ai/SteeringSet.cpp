#include "Source/ai/SteeringSet.h"

#include <algorithm>
#include <cmath>

#include "Source/InGame/Core/CarController.h"
#include "Source/ai/SteeringOwner.h"

namespace {

// Paths of the waypoint graph hold at most this many nodes; reserving it once
// keeps later searches from allocating.
constexpr std::size_t kLongestPath = 500;

}  // namespace

void SteeringForce::add(float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
    if (x * x + y * y + z * z <= 90000.0f) return;
    sum_ += qrn::Vector3{x, y, z};
}

SteeringSet::SteeringSet(SteeringOwner& owner)
    : owner_(&owner),
      execute_(*this),
      separation_(*this),
      alignment_(*this),
      attack_position_(*this),
      fire_at_will_(*this),
      avoid_threat_(*this),
      pursuit_(*this),
      formation_arrival_(*this),
      force_(*this),
      path_following_(*this),
      avoid_steep_(*this),
      waypoint_radius_fallback_(std::max(2.0f * owner.bounding_radius(), 1500.0f))
{
    path_.reserve(kLongestPath);
}

Car* SteeringSet::car() const { return owner_->controller().car(); }

void SteeringSet::update()
{
    force_.reset();
    active_.run();
    execute_.run();
}

void SteeringSet::reset_navigation()
{
    force_search_ = true;
    track_mode_ = false;
    path_mode_ = false;
    last_search_time_ = 0.0f;
}
