#include <gtest/gtest.h>

#include "engine/mesh/bone_blending_gp.h"
#include "engine/mesh/bones.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/texture_space_gp.h"
#include "engine/persist/object_database.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/scene/engine_context.h"
#include "mesh_support.h"
#include "mutator.h"
#include "tests/foundation/persistent_test_classes.h"

namespace qrn {
namespace {

using testing::draw_all;
using testing::make_geometry;
using testing::make_topology;
using testing::set_channel;

// A small skinned, mapped quad with everything a model file of it holds.
std::string model_file()
{
    auto geometry = make_geometry(4, {{CT_FLOAT3, VC_POSITION},
                                      {CT_COLOR, VC_BONEINDICES1},
                                      {CT_FLOAT2, VC_BONEWEIGHTS1},
                                      {CT_FLOAT2, VC_TEXCOORD0}});
    set_channel(*geometry, 0, std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    set_channel(*geometry, 1, std::vector<std::uint8_t>{0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0});
    set_channel(*geometry, 2, std::vector<float>{0.5f, 0.5f, 1, 0, 0.25f, 0.75f, 1, 0});
    set_channel(*geometry, 3, std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1});
    auto topology = make_topology({0, 1, 2, 2, 1, 3}, {0, 0, 1, 1});
    TopologyIP indices;
    indices.topology = topology.get();
    NormalManagingGP normals;
    normals.geometry = geometry.get();
    normals.topology = topology.get();
    TextureSpaceGP texture_space;
    texture_space.geometry = geometry.get();
    texture_space.topology = topology.get();
    Object3D bone_a, bone_b;
    bone_b.set_position({0, 0, 1});
    SkinBones bones;
    bones.bones = {&bone_a, &bone_b};
    bones.offset_matrices = {Matrix::identity(), Matrix::identity()};
    bones.reference_node = &bone_a;
    BoneBlendingGP skin;
    skin.geometry = geometry.get();
    skin.topology = topology.get();
    skin.bones = &bones;
    Material material;
    MaterialGroup group;
    group.materials = {&material};
    Light light;
    LightSet lights;
    lights.lights = {&light};
    return corvane_test::write_database({geometry.get(), topology.get(), &indices, &normals, &texture_space, &bone_a,
                                         &bone_b, &bones, &skin, &material, &group, &light, &lights});
}

TEST(MeshRecords, AValidModelLoadsAndDraws)
{
    EngineContext context("");
    ObjectDatabase database;
    Archive archive = corvane_test::fixed_archive("model.quorin", model_file());
    database.load_content(archive);
    ASSERT_EQ(database.objects().size(), 13u);
    EXPECT_NO_THROW(draw_all(database));
}

// Deterministic mutations of the model file: each loads and draws, or throws a
// std::exception; nothing may crash (run under the sanitizers).
TEST(MeshRecords, MutatedModelsLoadOrThrow)
{
    EngineContext context("");
    const std::string seed = model_file();
    testing::Mutator mutator(77);
    int drawn = 0;
    for (int round = 0; round < 3000; ++round) {
        ObjectDatabase database;
        try {
            Archive archive = corvane_test::fixed_archive("model.quorin", mutator.mutate(seed));
            database.load_content(archive);
            draw_all(database);
            ++drawn;
        } catch (const std::exception&) {
        }
    }
    EXPECT_GT(drawn, 50);
}

}  // namespace
}  // namespace qrn
