#pragma once

#include "engine/scene/controller.h"

namespace qrn::testing {

// Controllers that answer a fixed value, for driving animation channels.
class FixedFloat : public FloatController {
public:
    explicit FixedFloat(float value = 0) : value(value) {}
    std::uint32_t class_id() const override { return 0x7E572001; }
    void value_at(const TimeRamp*, float* out) const override { *out = value; }
    float value;
};

class FixedVector : public Vector3Controller {
public:
    explicit FixedVector(Vector3 value = {}) : value(value) {}
    std::uint32_t class_id() const override { return 0x7E572002; }
    void value_at(const TimeRamp*, Vector3* out) const override { *out = value; }
    Vector3 value;
};

class FixedRotation : public RotationController {
public:
    explicit FixedRotation(Matrix value = {}) : value(value) {}
    std::uint32_t class_id() const override { return 0x7E572003; }
    void value_at(const TimeRamp*, GQuat* out) const override { out->from_matrix(value); }
    void matrix_at(const TimeRamp*, Matrix* out) const override { *out = value; }
    Matrix value;
};

}  // namespace qrn::testing
