#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/vector3.h"

namespace qrn {

class Topology;

// Per vertex, the sum of the unnormalised normals (p1 - p0) x (p2 - p0) of the
// triangles that use it, so larger faces weigh more. The topology's indices
// must be below vertex_count.
std::vector<Vector3> face_normal_sums(const Vector3* positions, const Topology& topology, std::uint32_t vertex_count);

}  // namespace qrn
