#include "engine/mesh/geometry.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/io/archive_values.h"
#include "engine/math/fast_sqrt.h"
#include "engine/mesh/surface_vectors.h"
#include "engine/mesh/topology.h"

namespace qrn {

void Geometry::load(Archive& archive, ReferenceMap& references)
{
    const auto fail = [&archive](const char* what) {
        throw std::runtime_error(std::string("Geometry::load() ") + what + " in '" + archive.name() + "'");
    };
    const auto size = read_value<std::uint32_t>(archive);
    const auto channel_count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{channel_count} * sizeof(VertexChannel) > bytes_left(archive)) {
        fail("the channel count exceeds the record");
    }
    VertexFormat format(channel_count);
    read_values(archive, format.data(), channel_count);
    for (const VertexChannel& channel : format) {
        if (channel.type >= kChannelTypeCount) fail("a channel has an unknown type");
    }
    if (std::uint64_t{qrn::vertex_size(format)} * size > bytes_left(archive)) fail("the vertex data exceed the record");
    lay_out(size, format);
    read_values(archive, data_.data(), data_.size());
    // The name is optional: older records end with the data.
    if (bytes_left(archive) > 0) PersistentObject::load(archive, references);
}

void Geometry::save(Archive& archive, ReferenceMap& references) const
{
    write_value(archive, size_);
    write_value(archive, static_cast<std::uint32_t>(format_.size()));
    for (const VertexChannel& channel : format_) write_value(archive, channel);
    if (!data_.empty()) archive.checked_write(data_.data(), static_cast<std::uint32_t>(data_.size()));
    PersistentObject::save(archive, references);
}

void Geometry::lay_out(std::uint32_t size, const VertexFormat& format)
{
    size_ = size;
    format_ = format;
    offsets_.clear();
    std::uint64_t offset = 0;
    for (const VertexChannel& channel : format_) {
        offsets_.push_back(static_cast<std::uint32_t>(offset));
        offset += std::uint64_t{element_size(channel.type)} * size;
    }
    vertex_size_ = qrn::vertex_size(format_);
    data_.assign(offset, 0);
}

void Geometry::set_format(std::uint32_t size, const VertexFormat& format)
{
    Geometry old;
    old.size_ = size_;
    old.format_ = std::move(format_);
    old.offsets_ = std::move(offsets_);
    old.data_ = std::move(data_);
    lay_out(size, format);
    const std::uint32_t kept = std::min(old.size_, size);
    for (std::size_t i = 0; i < old.format_.size(); ++i) {
        for (std::size_t j = 0; j < format_.size(); ++j) {
            if (old.format_[i] != format_[j]) continue;
            std::memcpy(channel_data(j), old.channel_data(i), std::size_t{element_size(format_[j].type)} * kept);
        }
    }
}

const Vector3* Geometry::vectors(std::size_t j) const
{
    QRN_ASSERT(format_[j].type == CT_FLOAT3);
    return reinterpret_cast<const Vector3*>(channel_data(j));
}

Vector3* Geometry::vectors(std::size_t j)
{
    QRN_ASSERT(format_[j].type == CT_FLOAT3);
    return reinterpret_cast<Vector3*>(channel_data(j));
}

int Geometry::first_channel(VertexComponent component) const { return find_component(format_, component); }

int Geometry::last_channel(VertexComponent component) const
{
    for (std::size_t j = format_.size(); j-- > 0;) {
        if (format_[j].component == component) return static_cast<int>(j);
    }
    return -1;
}

void Geometry::generate_normals(const Geometry& geometry, const Topology& topology)
{
    const int position_channel = geometry.last_channel(VC_POSITION);
    if (position_channel < 0) throw AssertionException("position_channel!=0xffffffff", __FILE__, __LINE__);
    if (size_ != geometry.size_) throw AssertionException("_size==geometry->_size", __FILE__, __LINE__);
    const int normal_channel = last_channel(VC_NORMAL);
    if (normal_channel < 0) throw AssertionException("normal_channel!=0xffffffff", __FILE__, __LINE__);
    Vector3* normals = vectors(normal_channel);
    std::fill(normals, normals + size_, Vector3());
    topology.check_triangles_for(size_, "Geometry::generate_normals()");

    const std::vector<Vector3> faces = face_normal_sums(geometry.vectors(position_channel), topology, size_);
    std::copy(faces.begin(), faces.end(), normals);
    for_each_normal_group(topology.normal_groups, size_, [normals](std::uint32_t begin, std::uint32_t end) {
        Vector3 sum;
        for (std::uint32_t v = begin; v < end; ++v) sum += normals[v];
        // fast_sqrt(0) is tiny but not 0, so a zero sum stays zero.
        const Vector3 normal = sum * (1.0f / fast_sqrt(sum.length_squared()));
        std::fill(normals + begin, normals + end, normal);
    });
}

}  // namespace qrn
