#pragma once

#include "Source/ai/AvoidDummy.h"

// The two avoid volumes; their sizes are half sizes of the node's bounds.
class AvoidCylinder final : public AvoidDummy {
public:
    AvoidCylinder(const qrn::Vector3& centre, float radius, float half_height);
    bool contains(const qrn::Vector3& point, float radius) const override;
    qrn::Vector3 avoid_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float fallback_scale,
                              float radius, const qrn::Matrix& matrix) const override;
    float ray_fraction(const qrn::Vector3& position, const qrn::Vector3& direction, float length, float radius,
                       const qrn::Matrix& matrix) const override;

    qrn::Vector3 centre;
    float radius;
    float radius_squared;
    float half_height;
};

// A box standing upright, its length along axis (the node's local x axis).
class AvoidBox final : public AvoidDummy {
public:
    AvoidBox(const qrn::Vector3& centre, const qrn::Vector3& axis, float half_height, float half_length,
             float half_width);
    bool contains(const qrn::Vector3& point, float radius) const override;
    qrn::Vector3 avoid_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float fallback_scale,
                              float radius, const qrn::Matrix& matrix) const override;
    float ray_fraction(const qrn::Vector3& position, const qrn::Vector3& direction, float length, float radius,
                       const qrn::Matrix& matrix) const override;

    qrn::Vector3 centre;
    qrn::Vector3 axis;
    float half_height;
    float half_length;
    float half_width;
};
