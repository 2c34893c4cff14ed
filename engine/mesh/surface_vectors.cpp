#include "engine/mesh/surface_vectors.h"

#include "engine/mesh/topology.h"

namespace qrn {

std::vector<Vector3> face_normal_sums(const Vector3* positions, const Topology& topology, std::uint32_t vertex_count)
{
    std::vector<Vector3> sums(vertex_count);
    const std::vector<std::uint16_t>& indices = topology.indices;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const Vector3& p0 = positions[indices[t]];
        const Vector3 n = cross(positions[indices[t + 1]] - p0, positions[indices[t + 2]] - p0);
        for (int corner = 0; corner < 3; ++corner) sums[indices[t + corner]] += n;
    }
    return sums;
}

}  // namespace qrn
