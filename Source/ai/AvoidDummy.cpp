#include "Source/ai/AvoidDummy.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "Source/ai/AvoidVolumes.h"
#include "engine/math/matrix.h"
#include "engine/scene/object3d.h"
#include "platform/ui/message_box.h"

namespace {

constexpr float kSteerLength = 4000.0f;
constexpr float kTiny = 0.0001f;
constexpr float kEpsilon = 1.1920929e-7f;

// v scaled to length 4000 when shorter (a vector shorter than 0.0001 becomes zero).
qrn::Vector3 at_least_steer_length(const qrn::Vector3& v)
{
    const float q = v.length_squared();
    if (q >= kSteerLength * kSteerLength) return v;
    const float length = std::sqrt(q);
    if (length < kTiny) return {};
    return v * (kSteerLength / length);
}

qrn::Vector3 unit_or_zero(const qrn::Vector3& v)
{
    const float length = std::sqrt(v.length_squared());
    return length < kTiny ? qrn::Vector3{} : v * (1.0f / length);
}

// The level model is authored z-up: its y becomes world -z.
qrn::Vector3 from_model(const qrn::Vector3& v, bool from_level) { return from_level ? qrn::Vector3{v.x, v.z, -v.y} : v; }

// The box's placed centre c, rotated axis u and its ground-plane perpendicular w.
struct BoxFrame {
    qrn::Vector3 c, u, w;
};

BoxFrame place(const AvoidBox& box, const qrn::Matrix& matrix)
{
    BoxFrame f;
    f.c = matrix.transform_point(box.centre);
    f.u = matrix.transform_direction(box.axis);
    f.w = {-f.u.z, 0.0f, f.u.x};
    return f;
}

}  // namespace

AvoidDummy* AvoidDummy::create(qrn::Object3D* node, bool from_level)
{
    if (node == nullptr) return nullptr;
    const std::string name = node->name();
    const bool cylinder = name.rfind("avoid_cylinder", 0) == 0;
    if (!cylinder && name.rfind("avoid_box", 0) != 0) {
        ui::MessageBoxA(nullptr, name, "Bad avoid name (must be avoid_box or avoid_cylinder)", ui::MB_OK);
        return nullptr;
    }
    const qrn::Vector3 centre = from_model(node->position(), from_level);
    const qrn::Bounds* bounds = node->bounds();
    const qrn::Bounds none;
    const qrn::Bounds& b = bounds != nullptr ? *bounds : none;
    const float half_x = (b.max[0] - b.min[0]) / 2;
    const float half_y = (b.max[1] - b.min[1]) / 2;
    const float half_z = (b.max[2] - b.min[2]) / 2;
    if (cylinder) return new AvoidCylinder(centre, half_x, half_z);
    const qrn::Vector3 axis = from_model(node->local_orientation().row(0), from_level);
    return new AvoidBox(centre, axis, half_z, half_x, half_y);
}

AvoidCylinder::AvoidCylinder(const qrn::Vector3& centre_value, float radius_value, float half_height_value)
    : centre(centre_value), radius(radius_value), radius_squared(radius_value * radius_value),
      half_height(half_height_value)
{
}

bool AvoidCylinder::contains(const qrn::Vector3& point, float grow) const
{
    const float dx = point.x - centre.x, dz = point.z - centre.z;
    const float r = radius + grow;
    return dx * dx + dz * dz < r * r && std::fabs(point.y - centre.y) < half_height + grow;
}

float AvoidCylinder::ray_fraction(const qrn::Vector3& position, const qrn::Vector3& direction, float length, float,
                                  const qrn::Matrix& matrix) const
{
    const qrn::Vector3 c = matrix.transform_point(centre);
    const float dx = c.x - position.x, dz = c.z - position.z;
    const float d2 = dx * dx + dz * dz;
    if (!(d2 > radius_squared)) return 0.0f;
    const float a = dx * direction.x + dz * direction.z;
    if (a < 0.0f) return -1.0f;
    const float h = d2 - a * a;
    if (h > radius_squared) return -1.0f;
    const float t = a - std::sqrt(radius_squared - h);
    if (t < 0.0f || t > length) return -1.0f;
    return t / length;
}

qrn::Vector3 AvoidCylinder::avoid_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float,
                                         float mover_radius, const qrn::Matrix& matrix) const
{
    const float r = radius + mover_radius;
    const qrn::Vector3 d = matrix.transform_point(centre) - position;
    const float d2 = d.length_squared();
    if (d2 < r * r) return (velocity - 2.0f * unit_or_zero(d)) * kSteerLength;
    // Aim past the tangent point on the side the mover already turns to.
    const float t = std::sqrt(d2 - r * r);
    const float g = std::numbers::pi_v<float> / 2 - std::atan2(r, t);
    const float a = (r + mover_radius) * std::cos(g);
    const float b = (r + mover_radius) * std::sin(g);
    const qrn::Vector3 n = unit_or_zero(d);
    const float s = velocity.x * n.z - velocity.z * n.x;
    qrn::Vector3 out;
    if (s > 0.0f) {
        out = {d.x - n.x * a + n.z * b, 0.0f, d.z - n.z * a - n.x * b};
    } else {
        out = {d.x - n.x * a - n.z * b, 0.0f, d.z - n.z * a + n.x * b};
    }
    return at_least_steer_length(out);
}

AvoidBox::AvoidBox(const qrn::Vector3& centre_value, const qrn::Vector3& axis_value, float half_height_value,
                   float half_length_value, float half_width_value)
    : centre(centre_value), axis(axis_value), half_height(half_height_value), half_length(half_length_value),
      half_width(half_width_value)
{
}

bool AvoidBox::contains(const qrn::Vector3& point, float grow) const
{
    const qrn::Vector3 r = point - centre;
    const qrn::Vector3 w{-axis.z, 0.0f, axis.x};
    return std::fabs(dot(r, axis)) < half_length + grow && std::fabs(dot(r, w)) < half_width + grow &&
           std::fabs(r.y) < half_height + grow;
}

float AvoidBox::ray_fraction(const qrn::Vector3& position, const qrn::Vector3& direction, float length,
                             float mover_radius, const qrn::Matrix& matrix) const
{
    const BoxFrame f = place(*this, matrix);
    const qrn::Vector3 r = position - f.c;
    float a = dot(r, f.u), b = dot(r, f.w);
    float va = dot(direction, f.u), vb = dot(direction, f.w);
    // Work in the quarter of the plane where both coordinates are positive.
    if (a < 0.0f) {
        a = -a;
        va = -va;
    }
    if (b < 0.0f) {
        b = -b;
        vb = -vb;
    }
    const float la = mover_radius + half_length;
    const float lb = mover_radius + half_width;
    if (a < la && b < lb) return 0.0f;
    if ((a > la && va > 0.0f) || (b > lb && vb > 0.0f)) return -1.0f;
    const float ga = a - la;
    const float gb = b - lb;
    constexpr float kFar = std::numeric_limits<float>::max();
    // Where the mover meets the line of the width face (u-coordinate) and of the
    // length face (w-coordinate); parallel motion meets neither.
    const float at_width_face = std::fabs(vb) < kEpsilon ? kFar : a - va * gb / vb;
    const float at_length_face = std::fabs(va) < kEpsilon ? kFar : b - vb * ga / va;
    if (std::fabs(at_width_face) < la && -(vb * length) > gb) return gb / (-(vb * length));
    if (std::fabs(at_length_face) < lb && -(va * length) > ga) return ga / (-(va * length));
    return -1.0f;
}

qrn::Vector3 AvoidBox::avoid_vector(const qrn::Vector3& position, const qrn::Vector3& velocity, float fallback_scale,
                                    float mover_radius, const qrn::Matrix& matrix) const
{
    const BoxFrame f = place(*this, matrix);
    const qrn::Vector3 r = position - f.c;
    const float la = mover_radius + half_length;
    const float lb = mover_radius + half_width;
    if (std::fabs(dot(r, f.u)) < la && std::fabs(dot(r, f.w)) < lb) return unit_or_zero(r) * kSteerLength;

    constexpr float kSigns[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    constexpr float kQuarter = std::numbers::pi_v<float> / 2;
    int smallest = -1, largest = -1;
    float smallest_angle = 0.0f, largest_angle = 0.0f;
    for (int i = 0; i < 4; ++i) {
        const qrn::Vector3 d = kSigns[i][0] * la * f.u + kSigns[i][1] * lb * f.w - r;
        const float angle = std::atan2(velocity.x * d.z - velocity.z * d.x, dot(d, velocity));
        if (angle > -kQuarter && (smallest < 0 || angle < smallest_angle)) {
            smallest = i;
            smallest_angle = angle;
        }
        if (angle < kQuarter && (largest < 0 || angle > largest_angle)) {
            largest = i;
            largest_angle = angle;
        }
    }
    if (smallest < 0 && largest < 0) return velocity * fallback_scale;
    int chosen = largest;
    if (largest < 0 || (smallest >= 0 && std::fabs(smallest_angle) < std::fabs(largest_angle))) chosen = smallest;
    // Aim at the corner of the box grown by twice the mover's radius.
    const qrn::Vector3 out = kSigns[chosen][0] * (2 * mover_radius + half_length) * f.u +
                             kSigns[chosen][1] * (2 * mover_radius + half_width) * f.w - r;
    return at_least_steer_length(out);
}
