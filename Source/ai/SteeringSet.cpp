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

bool SteeringActiveList::add(CooperativeThread* thread)
{
    if (thread == nullptr || count_ == kCapacity || contains(thread)) return false;
    threads_[static_cast<std::size_t>(count_++)] = thread;
    return true;
}

bool SteeringActiveList::remove(CooperativeThread* thread)
{
    const auto end = threads_.begin() + count_;
    const auto it = std::find(threads_.begin(), end, thread);
    if (it == end || thread == nullptr) return false;
    std::copy(it + 1, end, it);
    threads_[static_cast<std::size_t>(--count_)] = nullptr;
    thread->stop();
    return true;
}

bool SteeringActiveList::contains(const CooperativeThread* thread) const
{
    const auto end = threads_.begin() + count_;
    return thread != nullptr && std::find(threads_.begin(), end, thread) != end;
}

void SteeringActiveList::clear()
{
    while (count_ > 0) remove(threads_[static_cast<std::size_t>(count_ - 1)]);
}

void SteeringActiveList::run()
{
    for (int i = 0; i < count_; ++i) threads_[static_cast<std::size_t>(i)]->step();
    for (int i = count_ - 1; i >= 0; --i) {
        CooperativeThread* thread = threads_[static_cast<std::size_t>(i)];
        if (thread->finished()) remove(thread);
    }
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
