#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

namespace qrn {

class Topology;

// Below this length a summed vector counts as zero.
inline constexpr float kShortVector = 0.0001f;

// v divided by its length, or (0, 0, 0) when it is shorter than kShortVector.
Vector3 normalized_or_zero(const Vector3& v);

// Per vertex, the sum of the unnormalised normals (p1 - p0) x (p2 - p0) of the
// triangles that use it, so larger faces weigh more. The topology's indices
// must be below vertex_count.
std::vector<Vector3> face_normal_sums(const Vector3* positions, const Topology& topology, std::uint32_t vertex_count);

}  // namespace qrn
