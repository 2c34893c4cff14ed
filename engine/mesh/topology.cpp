#include "engine/mesh/topology.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/exceptions.h"
#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"

namespace qrn {

void Topology::load(Archive& archive, ReferenceMap& references)
{
    const auto fail = [&archive] {
        throw std::runtime_error("Topology::load() a count exceeds the record in '" + archive.name() + "'");
    };
    ptype = read_value<std::uint32_t>(archive);
    const auto index_count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{index_count} * 2 > bytes_left(archive)) fail();
    indices.resize(index_count);
    read_values(archive, indices.data(), index_count);
    const auto group_count = read_value<std::uint32_t>(archive);
    if (group_count > bytes_left(archive)) fail();
    normal_groups.resize(group_count);
    read_values(archive, normal_groups.data(), group_count);
    if (bytes_left(archive) > 0) PersistentObject::load(archive, references);
}

void Topology::save(Archive& archive, ReferenceMap& references) const
{
    write_value(archive, ptype);
    write_value(archive, static_cast<std::uint32_t>(indices.size()));
    if (!indices.empty()) archive.checked_write(indices.data(), static_cast<std::uint32_t>(indices.size() * 2));
    write_value(archive, static_cast<std::uint32_t>(normal_groups.size()));
    if (!normal_groups.empty()) {
        archive.checked_write(normal_groups.data(), static_cast<std::uint32_t>(normal_groups.size()));
    }
    PersistentObject::save(archive, references);
}

void Topology::check_triangles_for(std::uint32_t vertex_count, const char* user) const
{
    if (ptype != IndexProducer::TRIANGLE_LIST) {
        throw AssertionException("ptype==IndexProducer::TRIANGLE_LIST", __FILE__, __LINE__);
    }
    if (indices.size() % 3 != 0) throw AssertionException("indices.size()%3==0", __FILE__, __LINE__);
    const auto largest = std::max_element(indices.begin(), indices.end());
    if (largest != indices.end() && *largest >= vertex_count) {
        throw std::runtime_error(std::string(user) + " a triangle index of '" + name() +
                                 "' is not below the vertex count");
    }
    if (normal_groups.size() < vertex_count) {
        throw std::runtime_error(std::string(user) + " the normal groups of '" + name() +
                                 "' are fewer than the vertices");
    }
}

void TopologyIP::load(Archive& archive, ReferenceMap& references)
{
    references.add_reference(read_value<std::uint32_t>(archive), topology);
}

void TopologyIP::save(Archive& archive, ReferenceMap& references) const
{
    write_value(archive, references.reference_id(topology));
}

void TopologyIP::index_format(std::uint32_t& primitive_type, std::uint32_t& count) const
{
    primitive_type = topology ? topology->ptype : static_cast<std::uint32_t>(POINT_LIST);
    count = topology ? static_cast<std::uint32_t>(topology->indices.size()) : 0;
}

void TopologyIP::fill(std::uint16_t* destination, std::uint32_t first, std::uint32_t count)
{
    if (count == 0) return;
    const std::size_t available = topology ? topology->indices.size() : 0;
    if (std::uint64_t{first} + count > available) throw std::out_of_range("TopologyIP::fill() past the indices");
    std::copy_n(topology->indices.begin() + first, count, destination);
}

}  // namespace qrn
