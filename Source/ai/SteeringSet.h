#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Source/ai/CooperativeThreadSet.h"
#include "Source/ai/ExecuteSteering.h"
#include "Source/ai/SteeringBehaviours.h"
#include "engine/math/vector3.h"

class Car;
class CooperativeThread;
class SteeringOwner;
class Target;

// The force accumulator of a steering step. Contributions with a part that is
// not finite, or of length 300 or less, are dropped.
class SteeringForce {
public:
    explicit SteeringForce(SteeringSet& owner) : owner_(&owner) {}
    void add(float x, float y, float z);
    void add(const qrn::Vector3& v) { add(v.x, v.y, v.z); }
    const qrn::Vector3& sum() const { return sum_; }
    void reset() { sum_ = {}; }
    SteeringSet& owner() const { return *owner_; }

private:
    SteeringSet* owner_;
    qrn::Vector3 sum_;
};

// One computer driver's steering: the nine behaviours, the force accumulator,
// the combiner and the detour navigation's state. The driver constructs it
// and calls update at its steering interval. Main thread only.
class SteeringSet {
public:
    // Builds the members with the set as owner; the waypoint radius fallback is
    // max(2 x the owner's bounding radius, 1500). owner must outlive the set.
    explicit SteeringSet(SteeringOwner& owner);
    SteeringSet(const SteeringSet&) = delete;
    SteeringSet& operator=(const SteeringSet&) = delete;

    // One steering step: empty the force, step the active behaviours in order,
    // then turn the force into the car's controls.
    void update();

    // Whether the straight way to target (or, when target is null, to point)
    // is blocked. False when it is clear (every detour mode is then reset and
    // AvoidSteep enabled again) and when both are null; true when blocked,
    // after adding a detour force when one is known. See SteeringNavigation.cpp.
    bool navigate(const Target* target, const qrn::Vector3* point);
    // Makes the next blocked call search the waypoint graph at once.
    void reset_navigation();

    SteeringOwner& owner() const { return *owner_; }
    // The owner's car; null when it has none.
    Car* car() const;

    SteeringForce& force() { return force_; }
    // The active behaviours, which the strategy chooses.
    CooperativeThreadSet& active() { return active_; }
    AISteering::ExecuteSteering& execute() { return execute_; }
    AISteering::Separation& separation() { return separation_; }
    AISteering::Alignment& alignment() { return alignment_; }
    AISteering::AttackPosition& attack_position() { return attack_position_; }
    AISteering::FireAtWill& fire_at_will() { return fire_at_will_; }
    AISteering::AvoidThreat& avoid_threat() { return avoid_threat_; }
    AISteering::Pursuit& pursuit() { return pursuit_; }
    AISteering::FormationArrival& formation_arrival() { return formation_arrival_; }
    AISteering::PathFollowing& path_following() { return path_following_; }
    AISteering::AvoidSteep& avoid_steep() { return avoid_steep_; }
    float waypoint_radius_fallback() const { return waypoint_radius_fallback_; }

    // The navigation state.
    bool force_search() const { return force_search_; }
    bool track_mode() const { return track_mode_; }
    bool path_mode() const { return path_mode_; }
    std::int32_t track_index() const { return track_index_; }
    ObjectHandle tracked_target() const { return tracked_target_; }
    float sub_goal_x() const { return sub_goal_x_; }
    float sub_goal_z() const { return sub_goal_z_; }
    float last_search_time() const { return last_search_time_; }
    // Node indices of the waypoint path, goal first; the next node is the last.
    const std::vector<std::int16_t>& path() const { return path_; }

private:
    bool search_path(float me_x, float me_z, const qrn::Vector3& goal);
    bool follow_track(const Target* target, float me_x, float me_z, float reach2, float& tx, float& tz);
    bool follow_path(const qrn::Vector3& goal, float me_x, float me_z, float reach2, float radius, float& tx,
                     float& tz);

    bool force_search_ = false;
    bool track_mode_ = false;
    bool path_mode_ = false;
    std::int32_t track_index_ = 0;
    ObjectHandle tracked_target_ = 0;
    float sub_goal_x_ = 0.0f;
    float sub_goal_z_ = 0.0f;
    float last_search_time_ = 0.0f;
    std::vector<std::int16_t> path_;
    SteeringOwner* owner_;
    AISteering::ExecuteSteering execute_;
    AISteering::Separation separation_;
    AISteering::Alignment alignment_;
    AISteering::AttackPosition attack_position_;
    AISteering::FireAtWill fire_at_will_;
    AISteering::AvoidThreat avoid_threat_;
    AISteering::Pursuit pursuit_;
    AISteering::FormationArrival formation_arrival_;
    SteeringForce force_;
    AISteering::PathFollowing path_following_;
    AISteering::AvoidSteep avoid_steep_;
    CooperativeThreadSet active_;
    float waypoint_radius_fallback_;
};
