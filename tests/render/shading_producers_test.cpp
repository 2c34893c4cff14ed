#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/texture_space_gp.h"
#include "mesh_support.h"

namespace qrn {
namespace {

using testing::expect_near;
using testing::make_geometry;
using testing::make_topology;
using testing::set_channel;
using testing::Vertices;

TEST(NormalManagingGP, NormalGoesBehindTheWeightsElseBehindTheLastPosition)
{
    const VertexChannel position{CT_FLOAT3, VC_POSITION}, weights{CT_FLOAT2, VC_BONEWEIGHTS1},
        colour{CT_COLOR, VC_COLOR0}, normal{CT_FLOAT3, VC_NORMAL}, uv{CT_FLOAT2, VC_TEXCOORD0};
    struct Case {
        const char* name;
        VertexFormat stored, expected;
    };
    const Case cases[] = {
        {"position then weights", {position, weights, colour}, {position, weights, normal, colour}},
        {"weights before the position", {weights, position, uv}, {weights, normal, position, uv}},
        {"only positions", {position, colour, position, uv}, {position, colour, position, normal, uv}},
        {"neither", {colour, uv}, {normal, colour, uv}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto geometry = make_geometry(5, c.stored);
        NormalManagingGP producer;
        producer.geometry = geometry.get();
        VertexFormat format;
        std::uint32_t count = 0;
        producer.vertex_format(format, count);
        EXPECT_EQ(format, c.expected);
        EXPECT_EQ(count, 5u);
    }
}

TEST(NormalManagingGP, FillsStoredChannelsAndSmoothedNormals)
{
    // A square of two triangles in the z = 0 plane with a colour after the position.
    auto geometry = make_geometry(4, {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}});
    set_channel(*geometry, 0, std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    set_channel(*geometry, 1, std::vector<std::uint32_t>{10, 11, 12, 13});
    auto topology = make_topology({0, 1, 2, 2, 1, 3}, {0, 0, 0, 0});
    NormalManagingGP producer;
    producer.geometry = geometry.get();
    producer.topology = topology.get();
    EXPECT_EQ(producer.volatility(), Volatility::STATIC);

    Vertices out(28, 2);
    producer.fill(out.data(), 2, 2);
    expect_near(out.vector(0, 0), {0, 1, 0});
    expect_near(out.vector(0, 12), {0, 0, 1});
    EXPECT_EQ(out.value<std::uint32_t>(0, 24), 12u);
    expect_near(out.vector(1, 0), {1, 1, 0});
    EXPECT_EQ(out.value<std::uint32_t>(1, 24), 13u);
    EXPECT_THROW(producer.fill(out.data(), 3, 2), std::out_of_range);
}

TEST(NormalManagingGP, SourcesAreCheckedBeforeUse)
{
    NormalManagingGP producer;
    Vertices out(24, 1);
    EXPECT_THROW(producer.fill(out.data(), 0, 1), std::runtime_error);  // no geometry
    auto geometry = make_geometry(3, {{CT_FLOAT2, VC_POSITION}});
    auto topology = make_topology({0, 1, 2}, {0, 0, 0});
    producer.geometry = geometry.get();
    producer.topology = topology.get();
    EXPECT_THROW(producer.post_load(), std::runtime_error);  // positions of two floats
    auto colours = make_geometry(3, {{CT_COLOR, VC_COLOR0}});
    producer.geometry = colours.get();
    try {
        producer.post_load();
        FAIL() << "no position channel accepted";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "position_channel!=0xffffffff");
    }
}

// A unit square in z = 0 mapped u along x and v along y, with a second
// square behind it whose mapping is collinear (degenerate).
struct MappedSquare {
    MappedSquare()
    {
        geometry = make_geometry(4, {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}});
        set_channel(*geometry, 0, std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
        set_channel(*geometry, 1, std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1});
        producer.geometry = geometry.get();
    }
    std::unique_ptr<Geometry> geometry;
    std::unique_ptr<Topology> topology;
    TextureSpaceGP producer;
};

TEST(TextureSpaceGP, AppendsTheTextureSpaceFrame)
{
    MappedSquare square;
    square.topology = make_topology({0, 1, 2, 2, 1, 3}, {0, 0, 0, 0});
    square.producer.topology = square.topology.get();
    VertexFormat format;
    std::uint32_t count = 0;
    square.producer.vertex_format(format, count);
    ASSERT_EQ(format.size(), 5u);
    EXPECT_EQ(format[2], (VertexChannel{CT_FLOAT3, VC_S}));
    EXPECT_EQ(format[4], (VertexChannel{CT_FLOAT3, VC_NORMAL}));

    Vertices out(56, 4);
    square.producer.fill(out.data(), 0, 4);
    for (std::uint32_t v = 0; v < 4; ++v) {
        // The negated derivatives of the position by u and by v.
        expect_near(out.vector(v, 20), {-1, 0, 0});
        expect_near(out.vector(v, 32), {0, -1, 0});
        // s x t = (0, 0, 1), on the side of the face normal.
        expect_near(out.vector(v, 44), {0, 0, 1});
    }
}

TEST(TextureSpaceGP, DegenerateMappingAddsNothingAndTheNormalFacesTheGeometry)
{
    MappedSquare square;
    // Vertices 0, 1 and 3 map onto the line v = 0: triangle (0, 1, 3) has det 0.
    set_channel(*square.geometry, 1, std::vector<float>{0, 0, 1, 0, 0, 1, 2, 0});
    square.topology = make_topology({0, 1, 3}, {0, 1, 2, 3});
    square.producer.topology = square.topology.get();
    Vertices out(56, 4);
    square.producer.fill(out.data(), 0, 4);
    for (std::uint32_t v = 0; v < 4; ++v) {
        expect_near(out.vector(v, 20), {0, 0, 0});
        expect_near(out.vector(v, 32), {0, 0, 0});
    }

    // A mirrored mapping makes s x t point away: the written normal is turned back.
    set_channel(*square.geometry, 1, std::vector<float>{0, 0, -1, 0, 0, 1, -1, 1});
    square.topology = make_topology({0, 1, 2, 2, 1, 3}, {0, 0, 0, 0});
    square.producer.topology = square.topology.get();
    square.producer.fill(out.data(), 0, 4);
    expect_near(out.vector(0, 20), {1, 0, 0});
    expect_near(out.vector(0, 44), {0, 0, 1});
}

TEST(TextureSpaceGP, NeedsATwoFloatMapping)
{
    MappedSquare square;
    square.topology = make_topology({0, 1, 2}, {0, 0, 0, 0});
    square.producer.topology = square.topology.get();
    auto no_mapping = make_geometry(4, {{CT_FLOAT3, VC_POSITION}});
    square.producer.geometry = no_mapping.get();
    try {
        square.producer.post_load();
        FAIL() << "no mapping accepted";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "mapping_channel!=0xffffffff");
    }
    auto wide_mapping = make_geometry(4, {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_TEXCOORD0}});
    square.producer.geometry = wide_mapping.get();
    EXPECT_THROW(square.producer.post_load(), std::runtime_error);
}

}  // namespace
}  // namespace qrn
