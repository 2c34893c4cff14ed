#include "Source/Physics/Collision/box_box_contact.h"

#include <cmath>

#include "Source/Physics/Collision/collision_box.h"
#include "Source/Physics/Collision/vector_precision.h"

namespace {

// Below this length a direction made from float corners counts as degenerate.
constexpr double kDegenerateLength = 0.0001;

// A cross axis this short comes from (nearly) parallel edges; the face axes
// already cover that case and its direction would be mostly rounding.
constexpr double kParallelCrossLength = 1e-6;

Vector3d unit_axis_or_zero(const Vector3d& v)
{
    const double l = length(v);
    return l < kDegenerateLength ? Vector3d{} : v / l;
}

double sign_of(double value) { return value > 0.0 ? 1.0 : -1.0; }

// Projected half extent of a box on the unit direction l.
double projected_radius(const OrientedBox& box, const Vector3d& l)
{
    return box.half[0] * std::fabs(dot(box.axis[0], l)) + box.half[1] * std::fabs(dot(box.axis[1], l)) +
           box.half[2] * std::fabs(dot(box.axis[2], l));
}

}  // namespace

OrientedBox OrientedBox::from(const CollisionBox& box)
{
    const CollisionBox::Corners& c = box.world_corners();
    OrientedBox result;
    result.centre = 0.5 * (to_double(c[2]) + to_double(c[4]));
    result.axis[0] = unit_axis_or_zero(to_double(c[4]) - to_double(c[7]));
    result.axis[1] = unit_axis_or_zero(to_double(c[0]) - to_double(c[4]));
    result.axis[2] = unit_axis_or_zero(to_double(c[5]) - to_double(c[4]));
    const qrn::Vector3& h = box.half_size();
    result.half[0] = std::fabs(h.x);
    result.half[1] = std::fabs(h.z);
    result.half[2] = std::fabs(h.y);
    return result;
}

void line_closest_points(const Vector3d& p, const Vector3d& a, const Vector3d& q, const Vector3d& b, double& alpha,
                         double& beta)
{
    const Vector3d d = q - p;
    const double ab = dot(a, b);
    const double den = ab * ab - 1.0;
    if (den >= -1e-6) {
        alpha = 0.0;
        beta = 0.0;
        return;
    }
    const double da = dot(d, a);
    const double db = dot(d, b);
    alpha = (ab * db - da) / den;
    beta = (db - ab * da) / den;
}

std::optional<BoxBoxContact> box_box_contact(const OrientedBox& a, const OrientedBox& b)
{
    const Vector3d t_world = b.centre - a.centre;
    double r[3][3];
    double t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = dot(a.axis[i], b.axis[j]);
        t[i] = dot(t_world, a.axis[i]);
    }

    // The winning axis: 0..2 faces of a, 3..5 faces of b, 6 + 3 i + j edges.
    double best = 3.4028234663852886e38;
    int best_axis = -1;
    Vector3d best_edge_axis;  // unit, for an edge pair

    for (int i = 0; i < 3; ++i) {
        const double rb =
            b.half[0] * std::fabs(r[i][0]) + b.half[1] * std::fabs(r[i][1]) + b.half[2] * std::fabs(r[i][2]);
        const double overlap = a.half[i] + rb - std::fabs(t[i]);
        if (overlap < 0.0) return std::nullopt;
        if (overlap < best) {
            best = overlap;
            best_axis = i;
        }
    }
    for (int j = 0; j < 3; ++j) {
        const double ra =
            a.half[0] * std::fabs(r[0][j]) + a.half[1] * std::fabs(r[1][j]) + a.half[2] * std::fabs(r[2][j]);
        const double overlap = ra + b.half[j] - std::fabs(dot(t_world, b.axis[j]));
        if (overlap < 0.0) return std::nullopt;
        if (overlap < best) {
            best = overlap;
            best_axis = 3 + j;
        }
    }
    // The edge axes are normalised and both boxes projected onto them directly,
    // which keeps nearly parallel edges from amplifying rounding.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const Vector3d l = cross(a.axis[i], b.axis[j]);
            const double l_length = length(l);
            if (l_length < kParallelCrossLength) continue;
            const Vector3d unit = l / l_length;
            const double overlap =
                projected_radius(a, unit) + projected_radius(b, unit) - std::fabs(dot(t_world, unit));
            if (overlap < 0.0) return std::nullopt;
            if (overlap < best) {
                best = overlap;
                best_axis = 6 + 3 * i + j;
                best_edge_axis = unit;
            }
        }
    }
    if (best_axis < 0) return std::nullopt;  // only with non-finite data

    BoxBoxContact contact;
    contact.depth = best;
    if (best_axis < 3) {
        // A face of a: the corner of b deepest in a.
        const int i = best_axis;
        Vector3d corner_offset;
        for (int k = 0; k < 3; ++k) corner_offset += sign_of(r[i][k]) * b.half[k] * b.axis[k];
        if (t[i] <= 0.0) {
            contact.normal = a.axis[i];
            contact.point = b.centre + corner_offset;
        } else {
            contact.normal = -a.axis[i];
            contact.point = b.centre - corner_offset;
        }
    } else if (best_axis < 6) {
        // A face of b: the corner of a deepest in b.
        const int j = best_axis - 3;
        Vector3d corner_offset;
        for (int k = 0; k < 3; ++k) corner_offset += sign_of(r[k][j]) * a.half[k] * a.axis[k];
        if (dot(t_world, b.axis[j]) <= 0.0) {
            contact.normal = b.axis[j];
            contact.point = a.centre - corner_offset;
        } else {
            contact.normal = -b.axis[j];
            contact.point = a.centre + corner_offset;
        }
    } else {
        // A pair of edges: a's edge along ai that lies furthest towards b and b's
        // edge along bj furthest towards a. For crossing edges the segment
        // between their closest points runs along the cross axis, from a's edge
        // back towards a; the axis itself gives that direction without the
        // cancellation of subtracting two nearly equal points, and still gives
        // one when the points coincide (the boxes just touch).
        const int i = (best_axis - 6) / 3;
        const int j = (best_axis - 6) % 3;
        const Vector3d towards_b = dot(t_world, best_edge_axis) >= 0.0 ? best_edge_axis : -best_edge_axis;
        Vector3d edge_a = a.centre;
        Vector3d edge_b = b.centre;
        for (int k = 0; k < 3; ++k) {
            if (k != i) edge_a += sign_of(dot(a.axis[k], towards_b)) * a.half[k] * a.axis[k];
            if (k != j) edge_b -= sign_of(dot(b.axis[k], towards_b)) * b.half[k] * b.axis[k];
        }
        double alpha = 0.0;
        double beta = 0.0;
        line_closest_points(edge_a, a.axis[i], edge_b, b.axis[j], alpha, beta);
        contact.point = edge_a + alpha * a.axis[i];
        contact.normal = -towards_b;
    }
    return contact;
}
