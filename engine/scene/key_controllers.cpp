#include "engine/scene/key_controllers.h"

namespace qrn {

namespace {

template <class T>
T blend(const T& previous, const T& next, float x)
{
    return previous * (1.0f - x) + next * x;
}

// The cubic from p to n with end slopes p_out and n_in over a span of ramp time.
template <class T>
T bezier(const T& p, const T& p_out, const T& n_in, const T& n, float x, float span)
{
    const float h = span * 0.33333334f;
    const T c1 = p + p_out * h;
    const T c2 = n - n_in * h;
    const float u = 1.0f - x;
    return p * (u * u * u) + c1 * (3.0f * u * u * x) + c2 * (3.0f * u * x * x) + n * (x * x * x);
}

GQuat slerp(const GQuat& a, const GQuat& b, float x) { return GQuat::slerp_with_spins(a, b, x, 0); }

}  // namespace

void LinearFloatController::value_at(const TimeRamp* ramp, float* out) const
{
    const auto segment = segment_at(ramp->time());
    if (!segment.previous) return;
    *out = segment.next ? blend(*segment.previous, *segment.next, segment.x) : *segment.previous;
}

void BezierFloatController::value_at(const TimeRamp* ramp, float* out) const
{
    const auto segment = segment_at(ramp->time());
    if (!segment.previous) return;
    const BezierFloatKey& p = *segment.previous;
    if (!segment.next) {
        *out = p.value;
        return;
    }
    const BezierFloatKey& n = *segment.next;
    *out = bezier(p.value, p.out, n.in, n.value, segment.x, segment.span);
}

void LinearVector3Controller::value_at(const TimeRamp* ramp, Vector3* out) const
{
    const auto segment = segment_at(ramp->time());
    if (!segment.previous) return;
    *out = segment.next ? blend(*segment.previous, *segment.next, segment.x) : *segment.previous;
}

void BezierVector3Controller::value_at(const TimeRamp* ramp, Vector3* out) const
{
    const auto segment = segment_at(ramp->time());
    if (!segment.previous) return;
    const BezierVector3Key& p = *segment.previous;
    if (!segment.next) {
        *out = p.value;
        return;
    }
    const BezierVector3Key& n = *segment.next;
    *out = bezier(p.value, p.out, n.in, n.value, segment.x, segment.span);
}

bool QuatLinearRotationController::rotation_at(float t, GQuat& out) const
{
    const auto segment = segment_at(t);
    if (!segment.previous) return false;
    out = segment.next ? slerp(*segment.previous, *segment.next, segment.x) : *segment.previous;
    return true;
}

void QuatLinearRotationController::value_at(const TimeRamp* ramp, GQuat* out) const { rotation_at(ramp->time(), *out); }

void QuatLinearRotationController::matrix_at(const TimeRamp* ramp, Matrix* out) const
{
    GQuat rotation;
    if (rotation_at(ramp->time(), rotation)) *out = rotation.to_matrix();
}

bool QuatBezRotationController::rotation_at(float t, GQuat& out) const
{
    const auto segment = segment_at(t);
    if (!segment.previous) return false;
    const QuatBezKey& p = *segment.previous;
    if (!segment.next) {
        out = p.value;
        return true;
    }
    // De Casteljau with spherical steps through P, P's out-control, N's in-control and N.
    const QuatBezKey& n = *segment.next;
    const float x = segment.x;
    const GQuat t1 = slerp(p.value, p.out, x);
    const GQuat t2 = slerp(p.out, n.in, x);
    const GQuat t3 = slerp(n.in, n.value, x);
    out = slerp(slerp(t1, t2, x), slerp(t2, t3, x), x);
    return true;
}

void QuatBezRotationController::value_at(const TimeRamp* ramp, GQuat* out) const { rotation_at(ramp->time(), *out); }

void QuatBezRotationController::matrix_at(const TimeRamp* ramp, Matrix* out) const
{
    GQuat rotation;
    if (rotation_at(ramp->time(), rotation)) *out = rotation.to_matrix();
}

}  // namespace qrn
