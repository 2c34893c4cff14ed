#include "engine/scene/look_at_controllers.h"

#include <cmath>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/scene/object3d.h"

namespace qrn {

namespace {

void set_axis_row(Matrix& m, int row, const Vector3& v)
{
    m.m[row][0] = v.x;
    m.m[row][1] = v.y;
    m.m[row][2] = v.z;
}

// The owner's position in the world, through its parent's world matrix as it stands.
Vector3 world_position(const Object3D& owner)
{
    return owner.parent() ? owner.parent()->world_matrix().transform_point(owner.position()) : owner.position();
}

// Carries out into the frame whose world transform is frame (inverted here):
// rows 0..2 as directions, row 3 as a point; column 3 becomes (0, 0, 0, 1).
void into_frame(Matrix& out, Matrix frame)
{
    frame.invert();
    Matrix result;
    for (int r = 0; r < 3; ++r) result.set_row(r, frame.transform_direction(out.row(r)));
    result.set_row(3, frame.transform_point(out.row(3)));
    out = result;
}

}  // namespace

void LookAtRotationController::load(Archive& archive, ReferenceMap& references)
{
    RotationController::load(archive, references);
    references.add_reference(read_value<std::uint32_t>(archive), roll);
    references.add_reference(read_value<std::uint32_t>(archive), target);
    references.add_reference(read_value<std::uint32_t>(archive), owner);
}

void LookAtRotationController::save(Archive& archive, ReferenceMap& references) const
{
    RotationController::save(archive, references);
    write_value(archive, references.reference_id(roll));
    write_value(archive, references.reference_id(target));
    write_value(archive, references.reference_id(owner));
}

float LookAtRotationController::start_time() const { return roll ? roll->start_time() : 0.0f; }
float LookAtRotationController::end_time() const { return roll ? roll->end_time() : 0.0f; }

void LookAtRotationController::collect_dependencies(std::vector<Object3D*>& list) const { list.push_back(target); }

void LookAtRotationController::matrix_at(const TimeRamp* ramp, Matrix* out) const
{
    if (!target || !owner) return;
    float r = 0.0f;
    if (roll) roll->value_at(ramp, &r);
    const Vector3 z = normalized_or_zero(world_position(*owner) - target->world_matrix().translation());
    const Vector3 x = normalized_or_zero(cross(up, z));
    const Vector3 y = cross(z, x);
    const double c = std::cos(static_cast<double>(r));
    const double s = std::sin(static_cast<double>(r));
    const auto mix = [](const Vector3& a, double ka, const Vector3& b, double kb) {
        return Vector3(static_cast<float>(a.x * ka + b.x * kb), static_cast<float>(a.y * ka + b.y * kb),
                       static_cast<float>(a.z * ka + b.z * kb));
    };
    set_axis_row(*out, 0, mix(x, c, y, s));
    set_axis_row(*out, 1, mix(y, c, x, -s));
    set_axis_row(*out, 2, z);
    if (owner->parent()) into_frame(*out, owner->parent()->object_to_world());
}

void LookAtRotationController::value_at(const TimeRamp* ramp, GQuat* out) const
{
    if (!target || !owner) return;
    quaternion_from_matrix(ramp, out);
}

void LookAtConstrRotationController::load(Archive& archive, ReferenceMap& references)
{
    RotationController::load(archive, references);
    flags = read_value<std::uint32_t>(archive);
    references.add_reference(read_value<std::uint32_t>(archive), target);
    references.add_reference(read_value<std::uint32_t>(archive), owner);
    references.add_reference(read_value<std::uint32_t>(archive), up_node);
}

void LookAtConstrRotationController::save(Archive& archive, ReferenceMap& references) const
{
    RotationController::save(archive, references);
    write_value(archive, flags);
    write_value(archive, references.reference_id(target));
    write_value(archive, references.reference_id(owner));
    write_value(archive, references.reference_id(up_node));
}

void LookAtConstrRotationController::collect_dependencies(std::vector<Object3D*>& list) const
{
    list.push_back(target);
    if (up_node) list.push_back(up_node);
}

void LookAtConstrRotationController::matrix_at(const TimeRamp*, Matrix* out) const
{
    if (!target || !owner) return;
    Matrix& m = *out;
    m.m[3][0] = m.m[3][1] = m.m[3][2] = 0.0f;
    const Vector3 dn = normalized_or_zero(world_position(*owner) - target->world_matrix().translation());

    static const Vector3 kWorldAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::uint32_t up_axis = flags & 3u;
    Vector3 u;
    if (up_axis != 3) u = up_node ? up_node->world_matrix().row(static_cast<int>(up_axis)) : kWorldAxes[up_axis];

    const std::uint32_t look_axis = (flags >> 2) & 3u;
    const std::uint32_t aligned = flags & 0x60u;
    const bool up_flip = (flags & 0x80u) != 0;
    if (look_axis != 3) {
        set_axis_row(m, static_cast<int>(look_axis), (flags & 0x10u) ? dn : -dn);
        // The aligned axis lies in the plane of the look axis and up: it is the
        // normalised cross product of the two (order by rule, swapped by the up
        // flip); the third axis completes the right-handed frame.
        struct AlignedRule {
            int row;          // the aligned axis
            bool look_first;  // look x up rather than up x look
        };
        // Per look axis: the rule for the default aligned choice, then the other one
        // (X looks take the other one for 0x40 only, Y and Z looks for any bit).
        static constexpr AlignedRule kRules[3][2] = {
            {{2, true}, {1, false}}, {{2, false}, {0, true}}, {{1, true}, {0, false}}};
        const bool other = look_axis == 0 ? aligned == 0x40u : aligned != 0;
        const AlignedRule rule = kRules[look_axis][other ? 1 : 0];
        const Vector3 look = m.row(static_cast<int>(look_axis));
        set_axis_row(m, rule.row, normalized_or_zero(rule.look_first != up_flip ? cross(look, u) : cross(u, look)));
        const int third = 3 - static_cast<int>(look_axis) - rule.row;
        set_axis_row(m, third, cross(m.row((third + 1) % 3), m.row((third + 2) % 3)));
    }
    for (int r = 0; r < 3; ++r) {
        if (m.row(r) == Vector3()) {
            m = Matrix();
            break;
        }
    }
    if (owner->parent()) into_frame(m, owner->parent()->world_matrix());
}

void LookAtConstrRotationController::value_at(const TimeRamp* ramp, GQuat* out) const
{
    if (!target || !owner) return;
    quaternion_from_matrix(ramp, out);
}

}  // namespace qrn
