#include "engine/mesh/mesh_producer.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/io/archive_values.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/topology.h"
#include "engine/persist/reference_map.h"

namespace qrn {

void MeshProducer::load(Archive& archive, ReferenceMap& references)
{
    references.add_reference(read_value<std::uint32_t>(archive), geometry);
    references.add_reference(read_value<std::uint32_t>(archive), topology);
}

void MeshProducer::save(Archive& archive, ReferenceMap& references) const
{
    write_value(archive, references.reference_id(geometry));
    write_value(archive, references.reference_id(topology));
}

void MeshProducer::post_load() { check_sources(); }

const Geometry& MeshProducer::source() const
{
    if (!geometry) throw std::runtime_error("Geometry producer without a geometry");
    return *geometry;
}

void MeshProducer::check_window(std::uint32_t first, std::uint32_t count) const
{
    if (std::uint64_t{first} + count > source().size()) {
        throw std::out_of_range("Geometry producer: fill past the vertices of '" + source().name() + "'");
    }
}

void MeshProducer::check_sources() const
{
    const Geometry& mesh = source();
    if (!topology) throw std::runtime_error("Geometry producer without a topology");
    if (mesh.last_channel(VC_POSITION) < 0) {
        throw AssertionException("position_channel!=0xffffffff", __FILE__, __LINE__);
    }
    for (const VertexChannel& channel : mesh.format()) {
        if (channel.component == VC_POSITION && channel.type != CT_FLOAT3) {
            throw std::runtime_error("Geometry producer: the positions of '" + mesh.name() + "' are not three floats");
        }
    }
    topology->check_triangles_for(mesh.size(), "Geometry producer:");
}

void copy_channel(const Geometry& geometry, std::size_t j, void* destination, std::uint32_t offset,
                  std::uint32_t stride, std::uint32_t first, std::uint32_t count)
{
    const std::uint32_t size = element_size(geometry.format()[j].type);
    if (size == 0) return;
    const std::uint8_t* in = geometry.channel_data(j) + std::size_t{first} * size;
    std::uint8_t* out = static_cast<std::uint8_t*>(destination) + offset;
    for (std::uint32_t v = 0; v < count; ++v, in += size, out += stride) std::memcpy(out, in, size);
}

std::size_t normal_insertion_index(const VertexFormat& format)
{
    const int weights = find_component(format, VC_BONEWEIGHTS1);
    if (weights >= 0) return static_cast<std::size_t>(weights) + 1;
    for (std::size_t j = format.size(); j-- > 0;) {
        if (format[j].component == VC_POSITION) return j + 1;
    }
    return 0;
}

}  // namespace qrn
