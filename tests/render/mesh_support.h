#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/math/vector3.h"
#include "engine/mesh/bones.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/topology.h"
#include "engine/persist/object_database.h"
#include "engine/render/geometry_producer.h"
#include "engine/render/index_producer.h"
#include "engine/render/vertex_format.h"

namespace qrn::testing {

// A geometry of the given channels and vertex count, all values zero.
inline std::unique_ptr<Geometry> make_geometry(std::uint32_t size, const VertexFormat& format)
{
    auto geometry = std::make_unique<Geometry>();
    geometry->set_format(size, format);
    return geometry;
}

// Writes values into channel j (the values' size must match the channel's element).
template <class T>
void set_channel(Geometry& geometry, int j, const std::vector<T>& values)
{
    std::memcpy(geometry.channel_data(j), values.data(), values.size() * sizeof(T));
}

inline std::unique_ptr<Topology> make_topology(std::vector<std::uint16_t> indices, std::vector<std::uint8_t> groups)
{
    auto topology = std::make_unique<Topology>();
    topology->ptype = IndexProducer::TRIANGLE_LIST;
    topology->indices = std::move(indices);
    topology->normal_groups = std::move(groups);
    return topology;
}

// Interleaved output vertices, read back as floats.
class Vertices {
public:
    Vertices(std::uint32_t stride, std::uint32_t count) : stride_(stride), bytes_(std::size_t{stride} * count) {}

    void* data() { return bytes_.data(); }
    Vector3 vector(std::uint32_t vertex, std::uint32_t offset) const
    {
        Vector3 v;
        std::memcpy(&v, bytes_.data() + std::size_t{vertex} * stride_ + offset, sizeof v);
        return v;
    }
    template <class T>
    T value(std::uint32_t vertex, std::uint32_t offset) const
    {
        T v;
        std::memcpy(&v, bytes_.data() + std::size_t{vertex} * stride_ + offset, sizeof v);
        return v;
    }

private:
    std::uint32_t stride_;
    std::vector<std::uint8_t> bytes_;
};

// Checks each coordinate of a vector against the expected one, within `tolerance`.
inline void expect_near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Fills every producer of the database the way a device would.
inline void draw_all(const ObjectDatabase& database)
{
    for (const auto& object : database.objects()) {
        if (auto* producer = dynamic_cast<GeometryProducer*>(object.get())) {
            VertexFormat format;
            std::uint32_t count = 0;
            producer->vertex_format(format, count);
            std::vector<std::uint8_t> buffer(std::size_t{vertex_size(format)} * count);
            producer->fill(buffer.data(), 0, count);
        } else if (auto* indices = dynamic_cast<IndexProducer*>(object.get())) {
            std::uint32_t type = 0, count = 0;
            indices->index_format(type, count);
            std::vector<std::uint16_t> buffer(count);
            indices->fill(buffer.data(), 0, count);
        } else if (auto* bones = dynamic_cast<Bones*>(object.get())) {
            bones->update_transforms();
        }
    }
}

}  // namespace qrn::testing
