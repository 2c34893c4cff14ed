#pragma once

#include <optional>

#include "Source/Physics/vector3d.h"

class CollisionBox;

// An oriented box in double precision for the separating-axis test.
struct OrientedBox {
    Vector3d centre;
    Vector3d axis[3];  // unit, or zero for a degenerate box
    double half[3] = {};

    // From a placed box: the centre between world corners 2 and 4, the axes
    // along corners 4 -> 7 reversed (-x), 4 -> 0 (+z) and 4 -> 5 (+y), and the
    // absolute half sizes x, z, y in that order.
    static OrientedBox from(const CollisionBox& box);
};

struct BoxBoxContact {
    Vector3d normal;  // unit, from b towards a
    Vector3d point;   // world
    double depth = 0.0;
};

// The separating-axis test of two boxes over the fifteen axes a0..a2, b0..b2
// and the nine cross products ai x bj (i outer). The contact comes from the
// axis of least overlap, the earlier axis winning a tie: for a face axis the
// corner of the other box that lies deepest, for a pair of edges the closest
// point on a's edge. Touching (overlap 0) counts as contact; none when the
// boxes are apart.
std::optional<BoxBoxContact> box_box_contact(const OrientedBox& a, const OrientedBox& b);

// The parameters of the closest points p + alpha a and q + beta b of two lines
// with unit directions; both 0 when the lines are parallel within 1e-6.
void line_closest_points(const Vector3d& p, const Vector3d& a, const Vector3d& q, const Vector3d& b, double& alpha,
                         double& beta);
