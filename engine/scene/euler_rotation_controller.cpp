#include "engine/scene/euler_rotation_controller.h"

#include <algorithm>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"

namespace qrn {

void EulerRotationController::load(Archive& archive, ReferenceMap& references)
{
    RotationController::load(archive, references);
    for (FloatController** track : {&x, &y, &z}) references.add_reference(read_value<std::uint32_t>(archive), *track);
}

void EulerRotationController::save(Archive& archive, ReferenceMap& references) const
{
    RotationController::save(archive, references);
    for (const FloatController* track : {x, y, z}) write_value(archive, references.reference_id(track));
}

float EulerRotationController::start_time() const
{
    bool any = false;
    float start = 0.0f;
    for (const FloatController* track : {x, y, z}) {
        if (!track) continue;
        start = any ? std::min(start, track->start_time()) : track->start_time();
        any = true;
    }
    return start;
}

float EulerRotationController::end_time() const
{
    bool any = false;
    float end = 0.0f;
    for (const FloatController* track : {x, y, z}) {
        if (!track) continue;
        end = any ? std::max(end, track->end_time()) : track->end_time();
        any = true;
    }
    return end;
}

void EulerRotationController::matrix_at(const TimeRamp* ramp, Matrix* out) const
{
    if (!x || !y || !z) return;
    float angles[3] = {0.0f, 0.0f, 0.0f};
    x->value_at(ramp, &angles[0]);
    y->value_at(ramp, &angles[1]);
    z->value_at(ramp, &angles[2]);
    out->set_rotation(angles[0], angles[1], angles[2]);
}

void EulerRotationController::value_at(const TimeRamp* ramp, GQuat* out) const
{
    if (!x || !y || !z) return;
    quaternion_from_matrix(ramp, out);
}

}  // namespace qrn
