#include "engine/mesh/texture_space_gp.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/core/exceptions.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/surface_vectors.h"
#include "engine/mesh/topology.h"

namespace qrn {

namespace {

// Below this size the texture mapping of a triangle is degenerate.
constexpr float kDegenerateMapping = 1e-12f;

struct Mapping {
    float u, v;
};

}  // namespace

void TextureSpaceGP::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    const Geometry& mesh = source();
    format = mesh.format();
    format.push_back({CT_FLOAT3, VC_S});
    format.push_back({CT_FLOAT3, VC_T});
    format.push_back({CT_FLOAT3, VC_NORMAL});
    count = mesh.size();
}

void TextureSpaceGP::check_sources() const
{
    MeshProducer::check_sources();
    const Geometry& mesh = *geometry;
    const int mapping = mesh.last_channel(VC_TEXCOORD0);
    if (mapping < 0) throw AssertionException("mapping_channel!=0xffffffff", __FILE__, __LINE__);
    if (mesh.format()[mapping].type != CT_FLOAT2) {
        throw std::runtime_error("TextureSpaceGP: the mapping of '" + mesh.name() + "' is not two floats");
    }
}

void TextureSpaceGP::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    check_sources();
    check_window(first, count);
    const Geometry& mesh = *geometry;
    const std::uint32_t size = mesh.size();
    const std::uint32_t stored = mesh.vertex_size();
    const std::uint32_t stride = stored + 36;
    for (std::size_t j = 0; j < mesh.format().size(); ++j) {
        copy_channel(mesh, j, destination, channel_offset(mesh.format(), j), stride, first, count);
    }

    const Vector3* positions = mesh.vectors(mesh.last_channel(VC_POSITION));
    const auto* mapping = reinterpret_cast<const Mapping*>(mesh.channel_data(mesh.last_channel(VC_TEXCOORD0)));
    std::vector<Vector3> s(size), t(size);
    const std::vector<std::uint16_t>& indices = topology->indices;
    for (std::size_t i = 0; i < indices.size(); i += 3) {
        const std::uint16_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        const float du1 = mapping[i1].u - mapping[i0].u, dv1 = mapping[i1].v - mapping[i0].v;
        const float du2 = mapping[i2].u - mapping[i0].u, dv2 = mapping[i2].v - mapping[i0].v;
        const float det = du1 * dv2 - du2 * dv1;
        if (det > -kDegenerateMapping && det < kDegenerateMapping) continue;
        const Vector3 e1 = positions[i1] - positions[i0];
        const Vector3 e2 = positions[i2] - positions[i0];
        // The negated partial derivatives of the position by u and by v.
        const Vector3 ds = (e2 * dv1 - e1 * dv2) * (1.0f / det);
        const Vector3 dt = (e1 * du2 - e2 * du1) * (1.0f / det);
        for (std::uint16_t v : {i0, i1, i2}) {
            s[v] += ds;
            t[v] += dt;
        }
    }
    const std::vector<Vector3> geometric = face_normal_sums(positions, *topology, size);

    auto* out = static_cast<std::uint8_t*>(destination);
    for_each_normal_group(topology->normal_groups, size, [&](std::uint32_t begin, std::uint32_t end) {
        Vector3 run_s, run_t;
        for (std::uint32_t v = begin; v < end; ++v) {
            run_s += normalized_or_zero(s[v]);
            run_t += normalized_or_zero(t[v]);
        }
        run_s = normalized_or_zero(run_s);
        run_t = normalized_or_zero(run_t);
        const Vector3 normal = normalized_or_zero(cross(run_s, run_t));
        for (std::uint32_t v = std::max(begin, first); v < std::min(end, first + count); ++v) {
            std::uint8_t* vertex = out + std::size_t{v - first} * stride + stored;
            const Vector3 facing = dot(normal, geometric[v]) >= 0 ? normal : -normal;
            std::memcpy(vertex, &run_s, 12);
            std::memcpy(vertex + 12, &run_t, 12);
            std::memcpy(vertex + 24, &facing, 12);
        }
    });
}

}  // namespace qrn
