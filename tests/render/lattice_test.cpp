#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/exceptions.h"
#include "engine/mesh/ffm_box_gp.h"
#include "engine/scene/object3d.h"
#include "mesh_support.h"

namespace qrn {
namespace {

using testing::expect_near;
using testing::make_geometry;
using testing::make_topology;
using testing::set_channel;
using testing::Vertices;

// How near the deformed points must come to the expected ones.
constexpr float kLatticeTolerance = 1e-4f;

// A node with the box (0, 0, 0) .. (2, 2, 2).
class BoxNode : public Object3D {
public:
    BoxNode()
    {
        for (int axis = 0; axis < 3; ++axis) {
            box_.min[axis] = 0;
            box_.max[axis] = 2;
        }
    }
    const Bounds* bounds() const override { return &box_; }
    Bounds box_;
};

// Five points: the box's centre and four corners, as a fan of triangles
// around the centre. The secondary shape lifts every point by 1 along z and
// tilts the triangles, so its normals differ.
class LatticeTest : public ::testing::Test {
protected:
    LatticeTest()
    {
        primary = make_geometry(5, {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}});
        secondary = make_geometry(5, {{CT_FLOAT3, VC_POSITION}});
        set_channel(*primary, 0, primary_points);
        set_channel(*primary, 1, std::vector<float>{0.5f, 0.5f, 0, 0, 1, 0, 1, 1, 0, 1});
        std::vector<Vector3> lifted;
        for (const Vector3& p : primary_points) lifted.push_back(p + Vector3(0, 0, 1 + p.x));
        set_channel(*secondary, 0, lifted);
        topology = make_topology({0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}, {0, 1, 2, 3, 4});
        box.set_primary(primary.get());
        box.set_secondary(secondary.get());
        box.set_source(*topology);
    }

    Vertices fill()
    {
        Vertices out(32, 5);
        box.fill(out.data(), 0, 5);
        return out;
    }

    const std::vector<Vector3> primary_points{{1, 1, 1}, {0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}};
    std::unique_ptr<Geometry> primary, secondary;
    std::unique_ptr<Topology> topology;
    FFMBoxGP box;
    BoxNode node;
};

TEST_F(LatticeTest, OutputIsThePrimaryLayoutWithANormalBehindThePosition)
{
    VertexFormat format;
    std::uint32_t count = 0;
    box.vertex_format(format, count);
    EXPECT_EQ(format, (VertexFormat{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_FLOAT2, VC_TEXCOORD0}}));
    EXPECT_EQ(count, 5u);
}

TEST_F(LatticeTest, AllZeroGivesThePrimaryShapeAndAllOneTheSecondary)
{
    box.set_lattice_size(3, 3, 3);
    box.fit_to_bounds(node);
    const Vertices zero = fill();
    const float kU[5] = {0.5f, 0, 1, 1, 0};
    for (std::uint32_t v = 0; v < 5; ++v) {
        expect_near(zero.vector(v, 0), primary_points[v], kLatticeTolerance);
        expect_near(zero.vector(v, 12), {0, 0, 1}, kLatticeTolerance);  // the flat primary faces up
        EXPECT_EQ(zero.value<float>(v, 24), kU[v]);  // the mapping is copied unchanged
    }
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint32_t j = 0; j < 3; ++j)
            for (std::uint32_t k = 0; k < 3; ++k) box.set_lattice_value(i, j, k, 1.0f);
    const Vertices one = fill();
    for (std::uint32_t v = 0; v < 5; ++v) {
        const Vector3& p = primary_points[v];
        expect_near(one.vector(v, 0), p + Vector3(0, 0, 1 + p.x), kLatticeTolerance);
        const Vector3 normal = one.vector(v, 12);
        EXPECT_NEAR(normal.length(), 1.0f, 1e-3f);
        EXPECT_LT(normal.x, -0.1f);  // the tilted secondary faces back along x
    }
}

TEST_F(LatticeTest, ACentreValueMovesOnlyTheCentreFully)
{
    box.set_lattice_size(3, 3, 3);
    box.fit_to_bounds(node);
    box.set_lattice_value(1, 1, 1, 1.0f);
    const Vertices out = fill();
    expect_near(out.vector(0, 0), {1, 1, 3}, kLatticeTolerance);  // centre: secondary position
    for (std::uint32_t v = 1; v < 5; ++v) expect_near(out.vector(v, 0), primary_points[v], kLatticeTolerance);
}

TEST_F(LatticeTest, HalfAtALatticePointGivesTheMidpoint)
{
    box.set_lattice_size(3, 3, 3);
    box.fit_to_bounds(node);
    box.set_lattice_value(1, 1, 1, 0.5f);
    const Vertices out = fill();
    expect_near(out.vector(0, 0), {1, 1, 2}, kLatticeTolerance);
    const Vector3 normal = out.vector(0, 12);
    EXPECT_NEAR(normal.length(), 1.0f, 1e-3f);
}

TEST_F(LatticeTest, VolatilityFollowsChangesAndFills)
{
    EXPECT_EQ(box.volatility(), Volatility::STATIC);
    box.set_lattice_value(0, 0, 0, 0.25f);
    EXPECT_EQ(box.volatility(), Volatility::CHANGED);
    fill();
    EXPECT_EQ(box.volatility(), Volatility::STATIC);
    box.set_lattice_size(2, 2, 2);  // a new lattice does not count as a change
    EXPECT_EQ(box.volatility(), Volatility::STATIC);
}

TEST_F(LatticeTest, LatticeValuesUseTheirOwnIndexOrderAndStayInside)
{
    box.set_lattice_size(4, 3, 2);
    box.set_lattice_value(3, 0, 0, 1);
    box.set_lattice_value(0, 2, 0, 2);
    box.set_lattice_value(0, 0, 1, 3);
    EXPECT_EQ(box.lattice_value(3, 0, 0), 1.0f);
    EXPECT_EQ(box.lattice_value(0, 2, 0), 2.0f);
    EXPECT_EQ(box.lattice_value(0, 0, 1), 3.0f);
    EXPECT_EQ(box.lattice_value(1, 0, 0), 0.0f);
    EXPECT_THROW(box.set_lattice_value(4, 0, 0, 1), std::out_of_range);
    EXPECT_THROW(box.lattice_value(0, 3, 0), std::out_of_range);
}

TEST_F(LatticeTest, NonPositiveSidesAreRefusedAndKeepTheOldLattice)
{
    box.set_lattice_size(2, 2, 2);
    box.set_lattice_value(1, 1, 1, 0.75f);
    try {
        box.set_lattice_size(0, 3, 3);
        FAIL() << "a side of 0 was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "FFMBox must have positive sides");
    }
    EXPECT_THROW(box.set_lattice_size(3, -1, 3), std::runtime_error);
    EXPECT_THROW(box.set_lattice_size(65536, 65536, 65536), std::runtime_error);
    EXPECT_EQ(box.lattice_value(1, 1, 1), 0.75f);
}

TEST_F(LatticeTest, VerticesOutsideOrOnTheBoxEdgeStayInsideTheLattice)
{
    // The box ends at the centre: half the points are outside, some on the upper face.
    node.box_.max[0] = node.box_.max[1] = node.box_.max[2] = 1;
    box.set_lattice_size(2, 2, 2);
    box.fit_to_bounds(node);
    box.set_lattice_value(1, 1, 1, 1.0f);
    const Vertices out = fill();
    expect_near(out.vector(0, 0), {1, 1, 3}, kLatticeTolerance);  // on the upper corner: value 1
    expect_near(out.vector(3, 0), {2, 2, 4}, kLatticeTolerance);  // beyond it: the nearest cell's value

    // A flat box and a lattice of one point: no division by zero, no reach past the values.
    node.box_.min[2] = node.box_.max[2] = 1;
    box.set_lattice_size(1, 1, 1);
    box.fit_to_bounds(node);
    box.set_lattice_value(0, 0, 0, 1.0f);
    const Vertices single = fill();
    for (std::uint32_t v = 0; v < 5; ++v) {
        const Vector3& p = primary_points[v];
        expect_near(single.vector(v, 0), p + Vector3(0, 0, 1 + p.x), kLatticeTolerance);
    }
}

TEST(FFMBoxGP, SourcesAreChecked)
{
    FFMBoxGP box;
    auto topology = make_topology({0, 1, 2}, {0, 0, 0});
    const auto expect_assertion = [&](const char* expression) {
        try {
            box.set_source(*topology);
            ADD_FAILURE() << "accepted";
        } catch (const AssertionException& error) {
            EXPECT_EQ(error.expression(), expression);
        }
    };
    expect_assertion("_primary");
    auto primary = make_geometry(3, {{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}});
    box.set_primary(primary.get());
    expect_assertion("_secondary");
    auto secondary = make_geometry(4, {{CT_FLOAT3, VC_POSITION}});
    box.set_secondary(secondary.get());
    expect_assertion("_secondary->size()==_primary->size()");
    secondary->set_format(3, secondary->format());
    expect_assertion("!have_normal");
    Vertices out(24, 3);
    EXPECT_THROW(box.fill(out.data(), 0, 3), std::exception);  // normals of its own in the primary
    EXPECT_TRUE(box.is_a(FFMBoxGP::type_id));
}

}  // namespace
}  // namespace qrn
