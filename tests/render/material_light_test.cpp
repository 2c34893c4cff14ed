#include <gtest/gtest.h>

#include "engine/persist/object_database.h"
#include "engine/render/light.h"
#include "engine/render/light_indices.h"
#include "engine/render/material.h"
#include "engine/render/render_method_registry.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "recording_device.h"
#include "test_controllers.h"
#include "tests/foundation/persistent_test_classes.h"

namespace qrn {
namespace {

// The engine context with some of the material methods defined.
class MaterialChoice : public ::testing::Test {
protected:
    void define(const std::string& names)
    {
        std::string text;
        for (std::size_t start = 0; start < names.size();) {
            const std::size_t end = std::min(names.find(' ', start), names.size());
            text += names.substr(start, end - start) + " { Method { shader White d3dff_transform } }\n";
            start = end + 1;
        }
        Archive archive = corvane_test::fixed_archive("render_methods.txt", text);
        context.render_methods().parse(archive);
    }

    RenderMethod* method(const std::string& name) { return context.render_methods().find_method(name); }

    EngineContext context{""};
    SimpleTexture texture;
};

TEST_F(MaterialChoice, TheMapsChooseTheMethodName)
{
    define(
        "Gouraud Diffuse DiffuseSelfIllumination DiffuseEnvironmentalReflection DiffuseBump "
        "EnvironmentalReflectionBump EMBMDistortedSelfIllumination");
    using M = Material;
    struct Case {
        std::vector<M::Map> maps;
        const char* expected;
    };
    const Case cases[] = {
        {{M::kDiffuse}, "Diffuse"},
        {{M::kDiffuse, M::kSelfIllumination}, "DiffuseSelfIllumination"},
        {{M::kDiffuse, M::kSelfIllumination, M::kEnvironment}, "DiffuseSelfIllumination"},
        {{M::kDiffuse, M::kEnvironment}, "DiffuseEnvironmentalReflection"},
        {{M::kBump, M::kDiffuse}, "DiffuseBump"},
        {{M::kBump, M::kEnvironment, M::kDistortion}, "EnvironmentalReflectionBump"},
        {{M::kDistortion, M::kSelfIllumination}, "EMBMDistortedSelfIllumination"},
        {{M::kBump}, "Gouraud"},
        {{M::kDistortion, M::kDiffuse}, "Gouraud"},
        {{M::kSelfIllumination}, "Gouraud"},
        {{}, "Gouraud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        Material material;
        for (M::Map map : c.maps) material.maps[map] = &texture;
        EXPECT_EQ(material.render_method(), method(c.expected));
    }
}

TEST_F(MaterialChoice, AnUndefinedNameFallsBackToGouraudAndNothingIsKeptUntilFound)
{
    Material material;
    material.maps[Material::kDiffuse] = &texture;
    EXPECT_EQ(material.render_method(), nullptr);  // neither "Diffuse" nor "Gouraud"
    define("Gouraud");
    EXPECT_EQ(material.render_method(), method("Gouraud"));
    define("Diffuse");
    EXPECT_EQ(material.render_method(), method("Gouraud"));  // kept once found
}

class Records : public ::testing::Test {
protected:
    ObjectDatabase& load(const std::vector<const PersistentObject*>& objects)
    {
        Archive archive = corvane_test::fixed_archive("model.quorin", corvane_test::write_database(objects));
        database.load_content(archive);
        return database;
    }
    template <class T>
    T& object(std::size_t index)
    {
        return dynamic_cast<T&>(*database.objects().at(index));
    }

    EngineContext context{""};
    ObjectDatabase database;
};

TEST_F(Records, MaterialsAndGroupsRoundTrip)
{
    SimpleTexture diffuse, bump;
    Material material;
    material.set_name("paint");
    material.flags = Material::kTwoSided;
    material.blend = Material::kAdditive;
    material.first_colour = {0.1f, 0.2f, 0.3f, 0.4f};
    material.second_colour = {1, 2, 3, 4};
    material.opacity = 0.5f;
    material.second_value = 7;
    material.maps[Material::kDiffuse] = &diffuse;
    material.maps[Material::kBump] = &bump;
    MaterialGroup group, empty;
    group.materials = {&material, nullptr};
    load({&diffuse, &bump, &material, &group, &empty});

    const Material& loaded = object<Material>(2);
    EXPECT_EQ(loaded.name(), "paint");
    EXPECT_EQ(loaded.flags, Material::kTwoSided);
    EXPECT_EQ(loaded.blend, Material::kAdditive);
    EXPECT_EQ(loaded.first_colour, material.first_colour);
    EXPECT_EQ(loaded.second_colour, material.second_colour);
    EXPECT_EQ(loaded.opacity, 0.5f);
    EXPECT_EQ(loaded.second_value, 7.0f);
    EXPECT_EQ(loaded.maps[Material::kDiffuse], &object<SimpleTexture>(0));
    EXPECT_EQ(loaded.maps[Material::kBump], &object<SimpleTexture>(1));
    EXPECT_EQ(loaded.maps[Material::kEnvironment], nullptr);
    EXPECT_EQ(object<MaterialGroup>(3).materials, (std::vector<Material*>{&object<Material>(2), nullptr}));
    EXPECT_TRUE(object<MaterialGroup>(4).materials.empty());
}

TEST_F(Records, LightsAndLightSetsRoundTrip)
{
    Light light;
    light.set_name("sun");
    light.set_position({1, 2, 3});
    light.type = Light::kDirectional;
    light.colour = {0.5f, 0.25f, 1, 1};
    light.start = 2;
    light.range = 40;
    light.stored_word = 99;
    light.stored_flag = false;
    LightSet set;
    set.lights = {&light};
    load({&light, &set});

    const Light& loaded = object<Light>(0);
    EXPECT_EQ(loaded.name(), "sun");
    EXPECT_EQ(loaded.position(), Vector3(1, 2, 3));
    EXPECT_EQ(loaded.type, Light::kDirectional);
    EXPECT_EQ(loaded.colour, light.colour);
    EXPECT_EQ(loaded.start, 2.0f);
    EXPECT_EQ(loaded.range, 40.0f);
    EXPECT_EQ(loaded.stored_word, 99u);
    EXPECT_FALSE(loaded.stored_flag);
    EXPECT_TRUE(loaded.is_a(Object3D::type_id));
    EXPECT_EQ(object<LightSet>(1).lights, std::vector<Light*>{&object<Light>(0)});
}

TEST(Light, AnimationChannelsSetColourAndRangeAndMarkTheLightChanged)
{
    testing::FixedFloat intensity(0.5f), range(12);
    testing::FixedVector colour({100, 50, 10});
    Light only_intensity;
    only_intensity.assign_channels({{}, {}, {}, {&intensity, AnimationChannel::kFloat, Light::type_id}});
    only_intensity.clear_cache_flags(Light::kChanged);
    only_intensity.update_transforms();
    EXPECT_EQ(only_intensity.colour[0], 127.5f);
    EXPECT_EQ(only_intensity.colour[1], 127.5f);
    EXPECT_EQ(only_intensity.colour[2], 127.5f);
    EXPECT_EQ(only_intensity.colour[3], 1.0f);
    EXPECT_NE(only_intensity.cache_flags() & Light::kChanged, 0u);

    Light animated;
    animated.assign_channels({{},
                              {},
                              {&colour, AnimationChannel::kVector, Light::type_id},
                              {&intensity, AnimationChannel::kFloat, Light::type_id},
                              {&range, AnimationChannel::kFloat, Light::type_id}});
    animated.update_transforms();
    EXPECT_EQ(animated.colour[0], 50.0f);
    EXPECT_EQ(animated.colour[2], 5.0f);
    EXPECT_EQ(animated.range, 12.0f);

    Light still;
    still.update_transforms();
    EXPECT_EQ(still.colour[0], 1.0f);
    EXPECT_EQ(still.cache_flags() & Light::kChanged, 0u);
}

TEST(Light, DestructionTellsEveryDevice)
{
    EngineContext context("");
    testing::RecordingDevice device;
    std::string line;
    {
        Light light;
        line = testing::RecordingDevice::line("light_destroyed", &light);
    }
    EXPECT_EQ(device.heard, std::vector<std::string>{line});
}

}  // namespace
}  // namespace qrn

namespace qrn {
namespace {

TEST(LightIndices, NewLightsCountUpAndAFreedIndexIsReused)
{
    Light first, second, third;
    LightIndices indices;
    EXPECT_EQ(indices.index_of(&first), 0u);
    EXPECT_EQ(indices.index_of(&second), 1u);
    EXPECT_EQ(indices.index_of(&first), 0u);
    indices.release(&third);  // never seen
    indices.release(&first);
    EXPECT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices.index_of(&third), 0u);
    EXPECT_EQ(indices.index_of(&first), 2u);
}

}  // namespace
}  // namespace qrn
