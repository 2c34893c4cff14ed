#pragma once

#include "Source/InGame/Core/ObjectHandle.h"
#include "Source/ai/SteeringThread.h"
#include "engine/math/vector3.h"

// The nine steering behaviours of a computer-driven car. Each lives in its
// car's SteeringSet; the strategy puts the ones it wants into the set's active
// list and sets their parameters, and each active one adds at most one force
// per step (FireAtWill fires guns instead). The goal-seeking ones first let
// SteeringSet::navigate handle a blocked way. None allocates in its step.
namespace AISteering {

// Keeps the car away from the known targets within a radius: friends and
// hostiles have radii of their own.
class Separation final : public SteeringBehaviour<0x3e10797a> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    float friend_radius = 1500.0f;
    float hostile_radius = 1000.0f;
};

// Matches the velocity of a car within 7000 units.
class Alignment final : public SteeringBehaviour<0x0d8a0526> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    ObjectHandle target = 0;
};

// Drives into a firing position against the current target (or the threat),
// passing it at a side distance that grows with the driver's caution.
class AttackPosition final : public SteeringBehaviour<0x0f8a4658> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    // Set once no live target nor threat was found; stays set.
    bool no_target() const { return no_target_; }

private:
    bool no_target_ = false;
};

// Fires every gun that bears on a hostile known target once the driver's
// reaction delay has passed. Adds no force.
class FireAtWill final : public SteeringBehaviour<0x0f6fb258> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    float aim_start_time() const { return aim_start_time_; }

private:
    float aim_start_time_ = 0.0f;
};

// Moves out of the lines of fire of the threat's car when it is near.
class AvoidThreat final : public SteeringBehaviour<0x509f5f3a> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
};

// Closes in on a target up to twice keep_distance, leading a far one by two
// seconds of its motion.
class Pursuit final : public SteeringBehaviour<0x598f2657> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    ObjectHandle target = kNoObject;
    float keep_distance = 3000.0f;
};

// Drives to the car's place in its leader's formation, slowing down inside
// slow_radius; the formation turns smoothly with the leader's heading.
class FormationArrival final : public SteeringBehaviour<0x09f2480d> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    // The place relative to the leader: x along its heading, z across it (y unused).
    void set_offset(float x, float y, float z) { offset = {x, y, z}; }
    // The heading starts as the leader's forward axis when it is alive.
    void set_leader(ObjectHandle handle);
    ObjectHandle leader = kNoObject;
    float slow_radius = 5000.0f;
    qrn::Vector3 offset;
    qrn::Vector3 heading;
};

// Drives along the waypoint path of the driver's path letter, waypoint after
// waypoint; after the last one it starts again at the first and reports the
// lap as finished. Waypoints the map left undefined are passed over.
class PathFollowing final : public SteeringBehaviour<0x4adf5e35> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    // Stores the loop flag and starts at the nearest waypoint.
    void restart(bool loop);
    // Clears the finished flag and starts at the waypoint nearest to the car
    // in the ground plane (the first one on ties).
    void select_nearest();
    int waypoint_index() const { return waypoint_index_; }
    bool path_finished() const { return finished_; }
    bool loop() const { return loop_; }

private:
    int waypoint_index_ = 0;
    bool finished_ = false;
    bool loop_ = false;
};

// Keeps the car off the obstacle map's blocked ground: pushes it out when it
// stands on it, and turns it aside when it heads for it. The detour
// navigation disables it while it steers around a blockage.
class AvoidSteep final : public SteeringBehaviour<0x24b2586f> {
public:
    using SteeringBehaviour::SteeringBehaviour;
    void step() override;
    bool disabled = false;
};

}  // namespace AISteering
