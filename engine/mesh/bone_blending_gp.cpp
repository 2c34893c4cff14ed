#include "engine/mesh/bone_blending_gp.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/io/archive_values.h"
#include "engine/math/fast_sqrt.h"
#include "engine/math/matrix.h"
#include "engine/mesh/bones.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/mesh_producer.h"
#include "engine/mesh/topology.h"
#include "engine/persist/reference_map.h"

namespace qrn {

namespace {

bool is_bone_channel(const VertexChannel& channel)
{
    return channel.component == VC_BONEINDICES1 || channel.component == VC_BONEWEIGHTS1;
}

// Weights per vertex of a weight channel type: 2 to 4 floats, else 0.
std::uint32_t weight_count(ChannelType type)
{
    switch (type) {
        case CT_FLOAT2:
            return 2;
        case CT_FLOAT3:
            return 3;
        case CT_FLOAT4:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

void BoneBlendingGP::load(Archive& archive, ReferenceMap& references)
{
    GeometryProducer::load(archive, references);
    references.add_reference(read_value<std::uint32_t>(archive), geometry);
    references.add_reference(read_value<std::uint32_t>(archive), topology);
    references.add_reference(read_value<std::uint32_t>(archive), bones);
}

void BoneBlendingGP::save(Archive& archive, ReferenceMap& references) const
{
    GeometryProducer::save(archive, references);
    write_value(archive, references.reference_id(geometry));
    write_value(archive, references.reference_id(topology));
    write_value(archive, references.reference_id(bones));
}

void BoneBlendingGP::post_load() { check_sources(); }

void BoneBlendingGP::check_sources() const
{
    const auto fail = [this](const std::string& what) {
        throw std::runtime_error("BoneBlendingGP '" + name() + "': " + what);
    };
    if (!geometry || !topology || !bones) fail("a geometry, a topology and bones are needed");
    const Geometry& mesh = *geometry;
    const int index_channel = mesh.last_channel(VC_BONEINDICES1);
    if (index_channel < 0) throw AssertionException("bone_index_channel!=0xffffffff", __FILE__, __LINE__);
    if (mesh.first_channel(VC_POSITION) < 0) {
        throw AssertionException("position_channel!=0xffffffff", __FILE__, __LINE__);
    }
    for (const VertexChannel& channel : mesh.format()) {
        if (channel.component == VC_POSITION && channel.type != CT_FLOAT3) fail("positions are not three floats");
    }
    if (element_size(mesh.format()[index_channel].type) != 4) fail("bone indices are not four bytes");
    const int weight_channel = mesh.last_channel(VC_BONEWEIGHTS1);
    std::uint32_t used = 1;
    if (weight_channel >= 0) {
        used = weight_count(mesh.format()[weight_channel].type);
        if (used == 0) fail("bone weights are not two to four floats");
    }
    const std::size_t limit = std::min(bones->bone_count(), kMaxBones);
    const std::uint8_t* indices = mesh.channel_data(index_channel);
    for (std::uint32_t v = 0; v < mesh.size(); ++v) {
        for (std::uint32_t k = 0; k < used; ++k) {
            if (indices[4 * v + k] >= limit) fail("a bone index is not below the bone count");
        }
    }
    topology->check_triangles_for(mesh.size(), "BoneBlendingGP:");
}

void BoneBlendingGP::vertex_format(VertexFormat& format, std::uint32_t& count) const
{
    if (!geometry) throw std::runtime_error("BoneBlendingGP '" + name() + "': no geometry");
    format.clear();
    bool normal_placed = false;
    for (const VertexChannel& channel : geometry->format()) {
        if (is_bone_channel(channel)) continue;
        format.push_back(channel);
        if (channel.component == VC_POSITION && !normal_placed) {
            format.push_back({CT_FLOAT3, VC_NORMAL});
            normal_placed = true;
        }
    }
    if (!normal_placed) format.insert(format.begin(), VertexChannel{CT_FLOAT3, VC_NORMAL});
    count = geometry->size();
}

void BoneBlendingGP::fill(void* destination, std::uint32_t first, std::uint32_t count)
{
    check_sources();
    const Geometry& mesh = *geometry;
    const std::uint32_t size = mesh.size();
    if (std::uint64_t{first} + count > size) throw std::out_of_range("BoneBlendingGP::fill() past the vertices");

    Matrix matrices[kMaxBones];
    const std::size_t bone_total = std::min(bones->bone_count(), kMaxBones);
    for (std::size_t i = 0; i < bone_total; ++i) matrices[i] = *bones->bone_matrix(i);

    // Skin every vertex, so that the normals of a partial window see whole triangles.
    const std::uint8_t* bone_indices = mesh.channel_data(mesh.last_channel(VC_BONEINDICES1));
    const int weight_channel = mesh.last_channel(VC_BONEWEIGHTS1);
    const std::uint32_t weights_per_vertex = weight_channel < 0 ? 0 : weight_count(mesh.format()[weight_channel].type);
    const auto* weights =
        weight_channel < 0 ? nullptr : reinterpret_cast<const float*>(mesh.channel_data(weight_channel));
    const auto skin = [&](const Vector3* stored, Vector3* out) {
        for (std::uint32_t v = 0; v < size; ++v) {
            const std::uint8_t* b = bone_indices + 4 * v;
            if (!weights) {
                out[v] = matrices[b[0]].transform_point(stored[v]);
                continue;
            }
            Vector3 blended;
            for (std::uint32_t k = 0; k < weights_per_vertex; ++k) {
                const float w = weights[v * weights_per_vertex + k];
                if (w != 0.0f) blended += matrices[b[k]].transform_point(stored[v]) * w;
            }
            out[v] = blended;
        }
    };

    std::uint32_t vertex_count = 0;
    vertex_format(format_, vertex_count);
    const VertexFormat& format = format_;
    const std::uint32_t stride = qrn::vertex_size(format);
    const std::size_t normal_index = find_component(format, VC_NORMAL);
    auto* out = static_cast<std::uint8_t*>(destination);

    skinned_.resize(size);
    std::vector<Vector3> other_positions;
    std::size_t out_index = 0;
    bool first_position = true;
    for (std::size_t j = 0; j < mesh.format().size(); ++j) {
        const VertexChannel& channel = mesh.format()[j];
        if (is_bone_channel(channel)) continue;
        if (out_index == normal_index) ++out_index;  // the normal in front of everything
        const std::uint32_t offset = channel_offset(format, out_index);
        if (channel.component == VC_POSITION) {
            Vector3* target = skinned_.data();
            if (!first_position) {
                other_positions.resize(size);
                target = other_positions.data();
            }
            skin(mesh.vectors(j), target);
            for (std::uint32_t v = 0; v < count; ++v) {
                std::memcpy(out + std::size_t{v} * stride + offset, &target[first + v], 12);
            }
            first_position = false;
        } else {
            copy_channel(mesh, j, destination, offset, stride, first, count);
        }
        ++out_index;
    }

    // Normals from the skinned positions, smoothed over the normal groups.
    normals_.assign(size, Vector3());
    const std::vector<std::uint16_t>& indices = topology->indices;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        const Vector3& p0 = skinned_[indices[t]];
        const Vector3 n = cross(skinned_[indices[t + 1]] - p0, skinned_[indices[t + 2]] - p0);
        for (int corner = 0; corner < 3; ++corner) normals_[indices[t + corner]] += n;
    }
    const std::uint32_t normal_offset = channel_offset(format, normal_index);
    for_each_normal_group(topology->normal_groups, size, [&](std::uint32_t begin, std::uint32_t end) {
        if (end <= first || begin >= first + count) return;
        Vector3 sum;
        for (std::uint32_t v = begin; v < end; ++v) sum += normals_[v];
        const Vector3 normal = sum * (1.0f / fast_sqrt(sum.length_squared()));
        for (std::uint32_t v = std::max(begin, first); v < std::min(end, first + count); ++v) {
            std::memcpy(out + std::size_t{v - first} * stride + normal_offset, &normal, 12);
        }
    });
}

}  // namespace qrn
