#include <gtest/gtest.h>

#include <array>

#include "engine/core/exceptions.h"
#include "engine/mesh/bone_blending_gp.h"
#include "engine/mesh/bones.h"
#include "engine/scene/object3d.h"
#include "mesh_support.h"

namespace qrn {
namespace {

using testing::expect_near;
using testing::make_geometry;
using testing::make_topology;
using testing::set_channel;
using testing::Vertices;

Matrix translation(const Vector3& t)
{
    Matrix m;
    m.set_translation(t);
    return m;
}

// Eight bone nodes; bone i sits at (i, 0, 0) and has an identity offset.
class SkinningTest : public ::testing::Test {
protected:
    SkinningTest()
    {
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            nodes[i].set_position({static_cast<float>(i), 0, 0});
            nodes[i].update_world_transform();
            bones.bones.push_back(&nodes[i]);
            bones.offset_matrices.push_back(Matrix::identity());
        }
        bones.update_transforms();
    }

    // One triangle at the origin whose vertices use `indices` and `weights`.
    void make_mesh(const VertexFormat& format)
    {
        geometry = make_geometry(3, format);
        set_channel(*geometry, geometry->first_channel(VC_POSITION),
                    std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        topology = make_topology({0, 1, 2}, {0, 0, 0});
        producer.geometry = geometry.get();
        producer.topology = topology.get();
        producer.bones = &bones;
    }

    std::array<Object3D, 8> nodes;
    PhysiqueBones bones;
    std::unique_ptr<Geometry> geometry;
    std::unique_ptr<Topology> topology;
    BoneBlendingGP producer;
};

TEST_F(SkinningTest, WeightsBlendTheBoneTransforms)
{
    make_mesh({{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_BONEINDICES1}, {CT_FLOAT2, VC_BONEWEIGHTS1}});
    set_channel(*geometry, 1, std::vector<std::uint8_t>{3, 7, 0, 0, 2, 5, 0, 0, 1, 1, 0, 0});
    // Vertex 0: half bone 3, half bone 7. Vertex 1: weight 0.5 on bone 2, 0 on bone 5. Vertex 2: none.
    set_channel(*geometry, 2, std::vector<float>{0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f});
    producer.post_load();
    EXPECT_EQ(producer.volatility(), Volatility::CHANGED);

    VertexFormat format;
    std::uint32_t count = 0;
    producer.vertex_format(format, count);
    EXPECT_EQ(format, (VertexFormat{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}}));
    Vertices out(24, 3);
    producer.fill(out.data(), 0, 3);
    expect_near(out.vector(0, 0), {5, 0, 0});     // the mean of (3, 0, 0) and (7, 0, 0)
    expect_near(out.vector(1, 0), {1, 0.5f, 0});  // bone 2 alone, scaled by its weight
    expect_near(out.vector(2, 0), {0, 0, 0});     // all weights 0
}

TEST_F(SkinningTest, WithoutWeightsTheFirstBoneMovesTheVertex)
{
    make_mesh({{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_BONEINDICES1}});
    set_channel(*geometry, 1, std::vector<std::uint8_t>{4, 0, 0, 0, 4, 9, 9, 9, 4, 0, 0, 0});
    producer.post_load();  // bytes 1..3 are unused without weights
    Vertices out(24, 3);
    producer.fill(out.data(), 0, 3);
    expect_near(out.vector(1, 0), {4, 1, 0});
    // The normal of the moved triangle (x = 4 plane): (0,1,0) x (0,0,1) = (1, 0, 0).
    expect_near(out.vector(0, 12), {1, 0, 0});
}

TEST_F(SkinningTest, OtherChannelsKeepTheirOrderAndTheNormalFollowsThePosition)
{
    make_mesh({{CT_FLOAT4, VC_BONEWEIGHTS1},
               {CT_COLOR, VC_COLOR0},
               {CT_FLOAT3, VC_POSITION},
               {CT_COLOR, VC_BONEINDICES1},
               {CT_FLOAT2, VC_TEXCOORD0}});
    set_channel(*geometry, 0, std::vector<float>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    set_channel(*geometry, 1, std::vector<std::uint32_t>{0xC0, 0xC1, 0xC2});
    set_channel(*geometry, 4, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    VertexFormat format;
    std::uint32_t count = 0;
    producer.vertex_format(format, count);
    EXPECT_EQ(format,
              (VertexFormat{
                  {CT_COLOR, VC_COLOR0}, {CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_FLOAT2, VC_TEXCOORD0}}));
    Vertices out(36, 2);
    producer.fill(out.data(), 1, 2);  // a window from vertex 1
    EXPECT_EQ(out.value<std::uint32_t>(0, 0), 0xC1u);
    expect_near(out.vector(0, 4), {0, 1, 0});
    expect_near(out.vector(0, 16), {1, 0, 0});
    EXPECT_EQ(out.value<float>(1, 28), 0.5f);
}

TEST_F(SkinningTest, BadSkinDataIsRefusedBeforeUse)
{
    struct Case {
        const char* name;
        VertexFormat format;
        std::vector<std::uint8_t> indices;
    };
    const Case cases[] = {
        {"bone index at the bone count",
         {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_BONEINDICES1}},
         {0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0}},
        {"weights of one float",
         {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_BONEINDICES1}, {CT_FLOAT1, VC_BONEWEIGHTS1}},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"bone indices of eight bytes", {{CT_FLOAT3, VC_POSITION}, {CT_SHORT4, VC_BONEINDICES1}}, {}},
        {"second weight's bone past the count",
         {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_BONEINDICES1}, {CT_FLOAT2, VC_BONEWEIGHTS1}},
         {0, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make_mesh(c.format);
        if (!c.indices.empty()) set_channel(*geometry, 1, c.indices);
        EXPECT_THROW(producer.post_load(), std::runtime_error);
        Vertices out(24, 3);
        EXPECT_THROW(producer.fill(out.data(), 0, 3), std::runtime_error);
    }
    make_mesh({{CT_FLOAT3, VC_POSITION}});
    try {
        producer.post_load();
        FAIL() << "no bone indices accepted";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "bone_index_channel!=0xffffffff");
    }
    producer.bones = nullptr;
    EXPECT_THROW(producer.post_load(), std::runtime_error);
}

TEST(Bones, MatricesPerKindAndReferenceNode)
{
    Object3D bone, reference;
    bone.set_position({1, 2, 3});
    bone.update_world_transform();
    reference.set_position({0, 0, 10});
    reference.update_world_transform();
    const Matrix offset = translation({0, 5, 0});
    const Matrix base = translation({100, 0, 0});

    PhysiqueBones physique;
    physique.bones = {&bone};
    physique.offset_matrices = {offset};
    physique.update_transforms();
    expect_near(physique.bone_matrix(0)->translation(), {1, 7, 3});  // O x W without a reference node
    physique.reference_node = &reference;
    physique.update_transforms();
    expect_near(physique.bone_matrix(0)->translation(), {1, 7, -7});  // then x R

    SkinBones skin;
    skin.bones = {&bone};
    skin.offset_matrices = {offset};
    skin.base_matrix = base;
    skin.reference_node = &reference;
    skin.post_load();
    expect_near(skin.bone_matrix(0)->translation(), {101, 7, 3});  // O x W x B: no R after loading
    skin.update_transforms();
    expect_near(skin.bone_matrix(0)->translation(), {101, 7, -7});  // O x W x R x B
    EXPECT_EQ(skin.bone_matrix(0)->m[0][3], 0.0f);
    EXPECT_EQ(skin.bone_matrix(0)->m[3][3], 1.0f);
}

TEST(Bones, DependenciesAreTheBoneNodesThenTheReferenceNode)
{
    Object3D a, b, c, reference;
    SkinBones skin;
    skin.bones = {&a, &b, &c};
    std::vector<Object3D*> list;
    skin.collect_dependencies(list);
    EXPECT_EQ(list, (std::vector<Object3D*>{&a, &b, &c}));
    skin.reference_node = &reference;
    list.clear();
    skin.collect_dependencies(list);
    EXPECT_EQ(list, (std::vector<Object3D*>{&a, &b, &c, &reference}));
}

TEST(Bones, AMissingBoneNodeIsAnError)
{
    PhysiqueBones bones;
    bones.bones = {nullptr};
    bones.offset_matrices = {Matrix::identity()};
    EXPECT_THROW(bones.post_load(), std::runtime_error);
}

}  // namespace
}  // namespace qrn
