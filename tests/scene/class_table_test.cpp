#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/mesh/bone_blending_gp.h"
#include "engine/mesh/bones.h"
#include "engine/mesh/geometry.h"
#include "engine/mesh/normal_managing_gp.h"
#include "engine/mesh/texture_space_gp.h"
#include "engine/mesh/topology.h"
#include "engine/persist/class_registry.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/particle_system.h"
#include "model_support.h"
#include "scene_support.h"

// The engine context registers the persistent classes that model files may
// name; each of them loads from the record its own save writes and saves it
// back byte for byte.
namespace qrn {
namespace {

using namespace qrn::testing;

// The registered classes, in registration order.
constexpr std::uint32_t kRegistered[] = {
    0x0FFCD100, 0x33552583, 0x62212D88, 0x145350D0, 0x45B84303, 0x17DE2BE6, 0x72DF7C64, 0x7AB072D3, 0x072B4D37,
    0x2C5D6201, 0x03532976, 0x3C54609C, 0x29276B1D, 0x2C1F096F, 0x5ED2532F, 0x65CC1825, 0x72D27441, 0x1BD84428,
    0x4C507A13, 0x03B634BD, 0x46BF31A7, 0x745349A2, 0xFFA13B80, 0x46BC4278, 0x29F20029, 0x7F3E6151, 0x75DD3382,
    0x728871AC, 0x2060697E, 0x76BF5B66, 0x29743550, 0x5B0168D0, 0x26A5128C, 0x28DB639A, 0x2E540F3C, 0x033606E8,
    0x648A206C, 0x197345A5, 0x22126DC0, 0x679D695B, 0x5DC011B8,
};
static_assert(std::size(kRegistered) == 41);

class ClassTable : public ::testing::Test {
protected:
    EngineContext context{""};
    SetApplicationClock clock{1};
};

TEST_F(ClassTable, EveryRegisteredClassRoundTripsItsOwnRecord)
{
    // Objects the record of a class needs beside it, saved before it.
    QuadModelFile quad;
    // A quad skinned to one bone.
    Geometry skinned_mesh;
    skinned_mesh.set_format(4, {{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_BONEINDICES1}, {CT_FLOAT2, VC_BONEWEIGHTS1}});
    Object3D bone;
    SkinBones bones;
    bones.bones = {&bone};
    bones.offset_matrices = {Matrix::identity()};
    bones.reference_node = &bone;
    const auto needs = [&](std::uint32_t, PersistentObject& object) -> std::vector<const PersistentObject*> {
        if (auto* producer = dynamic_cast<MeshProducer*>(&object)) {
            producer->geometry = &quad.geometry;
            producer->topology = &quad.topology;
            return {&quad.geometry, &quad.topology};
        }
        if (auto* blending = dynamic_cast<BoneBlendingGP*>(&object)) {
            blending->geometry = &skinned_mesh;
            blending->topology = &quad.topology;
            blending->bones = &bones;
            return {&skinned_mesh, &quad.topology, &bone, &bones};
        }
        if (auto* snow = dynamic_cast<SnowParticleSystem*>(&object)) {
            snow->set_pool_size(16);
            snow->lifetime = 3;
        }
        if (auto* model = dynamic_cast<Model*>(&object)) {
            model->add_batch(quad.quad_batch(), 1);
            model->set_material_group(&quad.group);
            model->set_text("rootbox x");
            return {&quad.image,     &quad.texture,      &quad.geometry,     &quad.topology,
                    &quad.producer,  &quad.indices,      &quad.materials[0], &quad.materials[1],
                    &quad.materials[2], &quad.group};
        }
        return {};
    };

    for (const std::uint32_t id : kRegistered) {
        SCOPED_TRACE(::testing::Message() << std::hex << id);
        const ClassRegistry::Factory factory = ClassRegistry::instance().lookup(id);
        ASSERT_NE(factory, nullptr);
        const std::unique_ptr<PersistentObject> object = factory();
        EXPECT_EQ(object->class_id(), id);
        EXPECT_TRUE(object->is_a(id));
        EXPECT_TRUE(object->is_a(PersistentObject::type_id));
        object->set_name("object");
        std::vector<const PersistentObject*> objects = needs(id, *object);
        objects.push_back(object.get());
        const std::string file = corvane_test::write_database(objects);
        try {
            const auto database = load_file(file);
            EXPECT_EQ(database->objects().back()->class_id(), id);
            EXPECT_EQ(save_file(*database), file);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(ClassTable, DrawablesMadeOnlyAtRunTimeAreNotRegistered)
{
    EXPECT_EQ(ClassRegistry::instance().lookup(BillboardGroup::type_id), nullptr);
    BillboardGroup group;
    const std::string file = corvane_test::write_database({&group});
    try {
        load_file(file);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "ObjectDatabase::load_content() unknown object type");
    }
}

TEST_F(ClassTable, ALaterRegistrationKeepsTheEngineFactory)
{
    ClassRegistry::instance().register_class(Model::type_id, &ClassRegistry::make<corvane_test::Plain>);
    EXPECT_NE(dynamic_cast<Model*>(ClassRegistry::instance().lookup(Model::type_id)().get()), nullptr);
}

}  // namespace
}  // namespace qrn
