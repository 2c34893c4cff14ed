#include <gtest/gtest.h>

#include <string>

#include "engine/core/exceptions.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/topology.h"
#include "engine/persist/reference_map.h"
#include "mesh_support.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

using testing::make_geometry;
using testing::make_topology;
using testing::set_channel;

std::string u32(std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
std::string f32(float value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

void load(PersistentObject& object, const std::string& record)
{
    Archive archive = corvane_test::fixed_archive("model.quorin", record);
    ReferenceMap references;
    object.load(archive, references);
}

std::string save(const PersistentObject& object)
{
    auto bytes = std::make_shared<std::string>();
    Archive archive = corvane_test::growable_archive("out", bytes);
    ReferenceMap references;
    object.save(archive, references);
    return *bytes;
}

// Two vertices of one channel {CT_FLOAT1, VC_AUX1}: 1.5 and 2.5.
const std::string kTwoFloats = u32(2) + u32(1) + u32(CT_FLOAT1) + u32(VC_AUX1) + f32(1.5f) + f32(2.5f);

TEST(GeometryRecord, NameIsReadOnlyWhenBytesAreLeft)
{
    Geometry with_name;
    load(with_name, kTwoFloats + std::string("hull\0", 5));
    EXPECT_EQ(with_name.name(), "hull");
    EXPECT_EQ(with_name.size(), 2u);
    EXPECT_EQ(with_name.vertex_size(), 4u);
    float second;
    std::memcpy(&second, with_name.channel_data(0) + 4, 4);
    EXPECT_EQ(second, 2.5f);

    Geometry without_name;
    load(without_name, kTwoFloats);
    EXPECT_EQ(without_name.name(), "");
    EXPECT_EQ(save(without_name), kTwoFloats + std::string(1, '\0'));  // the name is always written
}

TEST(GeometryRecord, ChannelArraysFollowEachOtherInChannelOrder)
{
    auto geometry = make_geometry(2, {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_NONE, VC_AUX2}});
    set_channel(*geometry, 0, std::vector<Vector3>{{1, 2, 3}, {4, 5, 6}});
    set_channel(*geometry, 1, std::vector<std::uint32_t>{0xAABBCCDD, 0x11223344});
    geometry->set_name("g");
    Geometry loaded;
    load(loaded, save(*geometry));
    EXPECT_EQ(loaded.format(), geometry->format());
    EXPECT_EQ(loaded.vertex_size(), 16u);
    EXPECT_EQ(loaded.vectors(0)[1], Vector3(4, 5, 6));
    EXPECT_EQ(loaded.channel_data(1) - loaded.channel_data(0), 24);  // two positions before the colours
    EXPECT_EQ(loaded.name(), "g");
}

TEST(GeometryRecord, NoChannelsMeansNoData)
{
    Geometry geometry;
    load(geometry, u32(1000) + u32(0));
    EXPECT_EQ(geometry.size(), 1000u);
    EXPECT_EQ(geometry.vertex_size(), 0u);
}

TEST(GeometryRecord, BrokenRecordsAreRefused)
{
    const std::string cases[] = {
        u32(1) + u32(1) + u32(9) + u32(VC_POSITION) + std::string(64, '\0'),    // unknown type
        u32(0x40000000) + u32(1) + u32(CT_FLOAT4) + u32(VC_POSITION) + f32(0),  // data past the record
        u32(1) + u32(0x20000000) + u32(CT_FLOAT1),                              // channels past the record
        u32(3) + u32(1) + u32(CT_FLOAT1) + u32(VC_AUX1) + f32(1),               // too few values
    };
    for (const std::string& record : cases) {
        Geometry geometry;
        EXPECT_THROW(load(geometry, record), std::runtime_error);
    }
}

TEST(GeometrySetFormat, KeepsOnlyChannelsWhoseTypeAndComponentBothMatch)
{
    auto geometry = make_geometry(3, {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}});
    set_channel(*geometry, 0, std::vector<Vector3>{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    set_channel(*geometry, 1, std::vector<float>{7, 7, 8, 8, 9, 9});

    // Larger: the new texture channel has another type; the positions are kept.
    geometry->set_format(4, {{CT_FLOAT3, VC_NORMAL}, {CT_FLOAT4, VC_TEXCOORD0}, {CT_FLOAT3, VC_POSITION}});
    EXPECT_EQ(geometry->size(), 4u);
    EXPECT_EQ(geometry->vectors(2)[2], Vector3(3, 3, 3));
    float texcoord[4];
    std::memcpy(texcoord, geometry->channel_data(1), sizeof texcoord);
    EXPECT_EQ(texcoord[0], 0.0f);  // not copied from the FLOAT2 channel
    EXPECT_EQ(geometry->vectors(0)[0], Vector3());

    // Smaller: the first vertices stay.
    geometry->set_format(2, {{CT_FLOAT3, VC_POSITION}});
    EXPECT_EQ(geometry->vectors(0)[1], Vector3(2, 2, 2));
    EXPECT_EQ(geometry->vertex_size(), 12u);
}

TEST(TopologyRecord, RoundTripsAndRefusesCountsPastTheRecord)
{
    auto topology = make_topology({0, 1, 2}, {0, 0, 1});
    topology->set_name("t");
    Topology loaded;
    load(loaded, save(*topology));
    EXPECT_EQ(loaded.ptype, IndexProducer::TRIANGLE_LIST);
    EXPECT_EQ(loaded.indices, topology->indices);
    EXPECT_EQ(loaded.normal_groups, topology->normal_groups);
    EXPECT_EQ(loaded.name(), "t");

    Topology broken;
    EXPECT_THROW(load(broken, u32(3) + u32(0x7FFFFFFF) + u32(0)), std::runtime_error);
    EXPECT_THROW(load(broken, u32(3) + u32(0) + u32(5) + "ab"), std::runtime_error);
}

TEST(TopologyIP, AnswersItsTopologyAndFillsWithinIt)
{
    TopologyIP producer;
    std::uint32_t type = 99, count = 99;
    producer.index_format(type, count);
    EXPECT_EQ(count, 0u);  // no topology at all

    Topology empty;
    empty.ptype = IndexProducer::TRIANGLE_STRIP;
    producer.topology = &empty;
    producer.index_format(type, count);
    EXPECT_EQ(type, IndexProducer::TRIANGLE_STRIP);
    EXPECT_EQ(count, 0u);
    producer.fill(nullptr, 0, 0);

    auto quad = make_topology({0, 1, 2, 2, 1, 3}, {});
    producer.topology = quad.get();
    std::uint16_t out[2];
    producer.fill(out, 4, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);
    EXPECT_THROW(producer.fill(out, 5, 2), std::out_of_range);
}

TEST(GenerateNormals, GroupsShareTheirNormalisedSum)
{
    // Two triangles folded along the edge 1-2: one in the z = 0 plane, one in x = 0 tilted.
    auto shape = make_geometry(4, {{CT_FLOAT3, VC_POSITION}});
    set_channel(*shape, 0, std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}});
    auto normals = make_geometry(4, {{CT_FLOAT3, VC_NORMAL}});

    auto one_group = make_topology({0, 1, 2, 0, 2, 3}, {5, 5, 5, 5});
    normals->generate_normals(*shape, *one_group);
    const Vector3 shared = normals->vectors(0)[0];
    for (int v = 1; v < 4; ++v) EXPECT_EQ(normals->vectors(0)[v], shared);
    // (0,0,1) from the unit triangle plus (2,0,0) from the larger one, normalised.
    EXPECT_NEAR(shared.x, 2 / std::sqrt(5.0f), 1e-4f);
    EXPECT_NEAR(shared.z, 1 / std::sqrt(5.0f), 1e-4f);

    auto own_groups = make_topology({0, 1, 2, 0, 2, 3}, {0, 1, 0, 1});
    normals->generate_normals(*shape, *own_groups);
    EXPECT_NEAR(normals->vectors(0)[1].z, 1.0f, 1e-4f);  // only the flat triangle
    EXPECT_NEAR(normals->vectors(0)[3].x, 1.0f, 1e-4f);  // only the upright one
}

TEST(GenerateNormals, DegenerateTrianglesAddNothingAndErrorsAreReported)
{
    auto shape = make_geometry(3, {{CT_FLOAT3, VC_POSITION}});
    set_channel(*shape, 0, std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto normals = make_geometry(3, {{CT_FLOAT3, VC_NORMAL}});
    normals->generate_normals(*shape, *make_topology({1, 1, 1}, {0, 1, 2}));
    for (int v = 0; v < 3; ++v) EXPECT_EQ(normals->vectors(0)[v], Vector3());

    struct Case {
        std::unique_ptr<Topology> topology;
        const char* expression;  // null: std::runtime_error
    };
    Case cases[] = {
        {make_topology({0, 1}, {0, 0, 0}), "indices.size()%3==0"},
        {make_topology({0, 1, 3}, {0, 0, 0}), nullptr},  // index past the vertices
        {make_topology({0, 1, 2}, {0, 0}), nullptr},     // fewer groups than vertices
    };
    cases[0].topology->ptype = IndexProducer::TRIANGLE_LIST;
    for (Case& c : cases) {
        try {
            normals->generate_normals(*shape, *c.topology);
            ADD_FAILURE() << "no error";
        } catch (const AssertionException& error) {
            EXPECT_STREQ(error.expression().c_str(), c.expression);
        } catch (const std::runtime_error&) {
            EXPECT_EQ(c.expression, nullptr);
        }
    }
    auto strip = make_topology({0, 1, 2}, {0, 0, 0});
    strip->ptype = IndexProducer::TRIANGLE_STRIP;
    EXPECT_THROW(normals->generate_normals(*shape, *strip), AssertionException);
    auto no_normals = make_geometry(3, {{CT_FLOAT3, VC_POSITION}});
    EXPECT_THROW(no_normals->generate_normals(*shape, *make_topology({0, 1, 2}, {0, 0, 0})), AssertionException);
}

}  // namespace
}  // namespace qrn
