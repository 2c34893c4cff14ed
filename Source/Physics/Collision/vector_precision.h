#pragma once

#include "Source/Physics/vector3d.h"
#include "engine/math/vector3.h"

// Conversions between the shapes' float vectors and the double-precision
// vectors of the contact tests.

inline Vector3d to_double(const qrn::Vector3& v) { return {v.x, v.y, v.z}; }

inline qrn::Vector3 to_float(const Vector3d& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}
