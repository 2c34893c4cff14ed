#pragma once

#include <cstdint>
#include <string>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/math/matrix.h"
#include "engine/math/vector3.h"

// One mounted weapon. The weapon kinds derive from it; racks, forts and towers
// own their guns. Faked by subclassing.
class Gun {
public:
    virtual ~Gun() = default;
    // Fires once when ready; true when a shot went off.
    virtual bool fire() = 0;
    // Aims at the target of that handle (-1: none).
    virtual void set_target(ObjectHandle target) = 0;
    // The gun's world matrix.
    virtual const qrn::Matrix& world_matrix() const = 0;
    // The threat the gun poses to a body at position with velocity and radius.
    virtual qrn::Vector3 threat_vector(const qrn::Vector3& position, const qrn::Vector3& velocity,
                                       float radius) const = 0;

    // The weapon name.
    virtual const std::string& name() const = 0;
    // Shots left in the owner's ammunition, -1 when unlimited.
    virtual std::int32_t shots_left() const = 0;
    // Shots a full ammunition box allows, -1 when unlimited.
    virtual std::int32_t max_shots() const = 0;
    // The weapon's kind from its property file: "tower" or "fixed_cannon".
    virtual const std::string& gun_type() const = 0;
    // How well a body at point with velocity and radius lies in the gun's
    // reach (range plus radius) and aim; 0 when out of reach, higher is better.
    virtual float rate_target(const qrn::Vector3& point, const qrn::Vector3& velocity, float radius) const = 0;
    // The aiming cone for the AI's own tests: the largest direction cosines
    // along the side (x) and up (y) rows of the world matrix, and the nearest
    // and farthest distance of a target, in world units.
    virtual float x_limit() const = 0;
    virtual float y_limit() const = 0;
    virtual float near() const = 0;
    virtual float range() const = 0;
};
