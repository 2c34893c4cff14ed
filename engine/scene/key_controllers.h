#pragma once

#include <cstdint>

#include "engine/scene/keyed_controller.h"

namespace qrn {

// The interpolating key-frame tracks. Between two keys P and N at parameter x:
// linear tracks blend (1 - x) P + x N; Bezier tracks run a cubic through the two
// values with tangents as slopes per unit of ramp time; quaternion tracks
// interpolate spherically. Outside the keys the track clamps (or cycles, see
// KeyedController). A track without keys or with its range unset leaves the
// output unchanged.

struct BezierFloatKey {
    float value;
    float in;   // slope arriving at the key
    float out;  // slope leaving the key
};

struct BezierVector3Key {
    Vector3 value;
    Vector3 in;
    Vector3 out;
};

struct QuatBezKey {
    GQuat value;
    GQuat in;   // control rotation before the key
    GQuat out;  // control rotation after the key
};

class LinearFloatController final : public KeyedController<FloatController, float, 0x76BF5B66> {
public:
    void value_at(const TimeRamp* ramp, float* out) const override;
    // Adds (or replaces) the key at time and widens the range to hold it.
    void add_key(float time, const float& value) { add_key_payload(time, value); }
};

class BezierFloatController final : public KeyedController<FloatController, BezierFloatKey, 0x29743550> {
public:
    // Adds (or replaces) the key at time and widens the range to hold it.
    void add_key(float time, const BezierFloatKey& key) { add_key_payload(time, key); }
    void value_at(const TimeRamp* ramp, float* out) const override;
};

class LinearVector3Controller final : public KeyedController<Vector3Controller, Vector3, 0x26A5128C> {
public:
    void value_at(const TimeRamp* ramp, Vector3* out) const override;
    // Adds (or replaces) the key at time and widens the range to hold it.
    void add_key(float time, const Vector3& value) { add_key_payload(time, value); }
};

class BezierVector3Controller final : public KeyedController<Vector3Controller, BezierVector3Key, 0x28DB639A> {
public:
    // Adds (or replaces) the key at time and widens the range to hold it.
    void add_key(float time, const BezierVector3Key& key) { add_key_payload(time, key); }
    void value_at(const TimeRamp* ramp, Vector3* out) const override;
};

class QuatLinearRotationController final : public KeyedController<RotationController, GQuat, 0x648A206C> {
public:
    void value_at(const TimeRamp* ramp, GQuat* out) const override;
    void matrix_at(const TimeRamp* ramp, Matrix* out) const override;
    // Adds (or replaces) the key at time and widens the range to hold it.
    void add_key(float time, const GQuat& value) { add_key_payload(time, value); }

private:
    // The rotation at time t; false (out unchanged) when there is none.
    bool rotation_at(float t, GQuat& out) const;
};

class QuatBezRotationController final : public KeyedController<RotationController, QuatBezKey, 0x197345A5> {
public:
    // Adds (or replaces) the key at time and widens the range to hold it.
    void add_key(float time, const QuatBezKey& key) { add_key_payload(time, key); }
    void value_at(const TimeRamp* ramp, GQuat* out) const override;
    void matrix_at(const TimeRamp* ramp, Matrix* out) const override;

private:
    // The rotation at time t; false (out unchanged) when there is none.
    bool rotation_at(float t, GQuat& out) const;
};

}  // namespace qrn
