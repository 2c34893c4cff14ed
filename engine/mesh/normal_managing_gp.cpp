#include "engine/mesh/normal_managing_gp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/mesh/geometry.h"
#include "engine/mesh/surface_vectors.h"
#include "engine/mesh/topology.h"

namespace qrn {

void NormalManagingGP::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    const Geometry& mesh = source();
    format = mesh.format();
    format.insert(format.begin() + normal_insertion_index(format), VertexChannel{CT_FLOAT3, VC_NORMAL});
    count = mesh.size();
}

void NormalManagingGP::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    check_sources();
    check_window(first, count);
    const Geometry& mesh = *geometry;
    VertexFormat format;
    std::uint32_t vertex_count = 0;
    vertex_format(format, vertex_count);
    const std::uint32_t stride = qrn::vertex_size(format);
    const std::size_t normal_index = normal_insertion_index(mesh.format());
    for (std::size_t j = 0; j < mesh.format().size(); ++j) {
        const std::size_t out = j < normal_index ? j : j + 1;
        copy_channel(mesh, j, destination, channel_offset(format, out), stride, first, count);
    }

    const std::vector<Vector3> faces =
        face_normal_sums(mesh.vectors(mesh.last_channel(VC_POSITION)), *topology, mesh.size());
    auto* normals = static_cast<std::uint8_t*>(destination) + channel_offset(format, normal_index);
    for_each_normal_group(topology->normal_groups, mesh.size(), [&](std::uint32_t begin, std::uint32_t end) {
        Vector3 sum;
        for (std::uint32_t v = begin; v < end; ++v) sum += faces[v];
        const Vector3 normal = normalized_or_zero(sum);
        for (std::uint32_t v = std::max(begin, first); v < std::min(end, first + count); ++v) {
            std::memcpy(normals + std::size_t{v - first} * stride, &normal, sizeof normal);
        }
    });
}

}  // namespace qrn
