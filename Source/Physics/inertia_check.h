#pragma once

#include "Source/Physics/vector3d.h"

// Whether the principal moments of inertia t break the triangle rule that every
// real body's moments keep: none may exceed the sum of the other two. The rigid
// bodies and the car check their moments with it.
inline bool violates_triangle_rule(const Vector3d& t) { return t.x + t.y < t.z || t.y + t.z < t.x || t.z + t.x < t.y; }
