#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "engine/core/exceptions.h"
#include "engine/scene/billboard_group.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/model.h"
#include "engine/scene/rendering_environment.h"
#include "model_support.h"
#include "scene_support.h"
#include "tests/render/recording_device.h"

namespace qrn {
namespace {

using namespace qrn::testing;

// Notes the wireframe switch as each batch is queued.
class WireframeNotingDevice : public RecordingDevice {
public:
    void draw_indexed(RenderItem* item) override
    {
        wireframe_when_queued.push_back(wireframe);
        RecordingDevice::draw_indexed(item);
    }
    std::vector<bool> wireframe_when_queued;
};

// A camera at the origin looking down -z, and the quad file's objects.
class ModelTest : public ::testing::Test {
protected:
    ModelTest()
    {
        camera.near_distance = 1;
        camera.update_transforms();
        environment.camera = &camera;
    }

    // Loads the file of the shared objects and `models`; answers loaded model i.
    Model& load(const std::vector<const Model*>& models, std::size_t i = 0)
    {
        file = parts.file(models);
        database = load_file(file);
        return dynamic_cast<Model&>(*database->objects().at(QuadModelFile::kSharedObjects + i));
    }

    template <class T>
    T& loaded(std::size_t index)
    {
        return dynamic_cast<T&>(*database->objects().at(index));
    }

    EngineContext context{""};
    RenderingEnvironment environment;
    Camera camera;
    QuadModelFile parts;
    std::string file;
    std::unique_ptr<ObjectDatabase> database;
    WireframeNotingDevice device;
};

TEST_F(ModelTest, ARecordLoadsItsBatchesAndReferencesAndSavesByteForByte)
{
    auto original = parts.make_model("hull", QuadModelFile::kBlended, 2);
    original->add_batch(parts.quad_batch(5), QuadModelFile::kAdditive);
    original->flags = 0x11;
    original->set_text("rootbox chassis");
    original->set_position({1, 2, -30});
    Model& model = load({original.get()});

    ASSERT_EQ(model.batches().size(), 2u);
    EXPECT_EQ(model.material_indices(), (std::vector<std::uint32_t>{1, 2}));
    for (const RenderBatch& batch : model.batches()) {
        EXPECT_EQ(batch.primitive_type, IndexProducer::TRIANGLE_LIST);
        EXPECT_EQ(batch.streams, std::vector<GeometryProducer*>{&loaded<GeometryProducer>(4)});
        EXPECT_EQ(batch.indices, &loaded<IndexProducer>(5));
        EXPECT_EQ(batch.primitive_count, 2u);
        EXPECT_EQ(batch.vertex_count, 4u);
    }
    EXPECT_EQ(model.batches()[0].layer, 2u);
    EXPECT_EQ(model.batches()[1].layer, 5u);
    EXPECT_EQ(model.material_group(), &loaded<MaterialGroup>(9));
    EXPECT_EQ(model.light_set(), &loaded<LightSet>(11));
    EXPECT_EQ(model.flags, 0x11u);
    EXPECT_EQ(model.text(), "rootbox chassis");
    EXPECT_EQ(model.bounds()->radius, 1.5f);
    EXPECT_EQ(model.position(), Vector3(1, 2, -30));
    EXPECT_EQ(save_file(*database), file);
}

TEST_F(ModelTest, AModelWithoutBatchesSavesAnEmptyHeaderAndLoadsBackEmpty)
{
    Model empty;
    empty.set_name("nothing");
    Model& model = load({&empty});
    EXPECT_TRUE(model.batches().empty());
    EXPECT_EQ(save_file(*database), file);
    // Primitive type, producers and count are all zero.
    const std::string header = std::string(1, '\0') + corvane_test::u32_bytes(0) + corvane_test::u32_bytes(0) +
                               corvane_test::u32_bytes(0) + corvane_test::u32_bytes(0);
    EXPECT_NE(file.find(header), std::string::npos);

    model.render(device);
    EXPECT_TRUE(device.batches.empty());
}

TEST_F(ModelTest, PostLoadRefusesBatchesOutsideTheirProducersOrMaterials)
{
    struct Case {
        const char* what;
        void (*spoil)(RenderBatch& batch, std::uint32_t& material, QuadModelFile& parts);
        const char* message;
        // The primitive type and the producers are the model's, stored once: batch 0 names them.
        bool shared = false;
    };
    const Case cases[] = {
        {"first vertex", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.first_vertex = 1; }, "vertices"},
        {"vertex count", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.vertex_count = 5; }, "vertices"},
        {"huge range", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.first_vertex = 0xFFFFFFFF; },
         "vertices"},
        {"first index", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.first_index = 1; }, "indices"},
        {"primitives", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.primitive_count = 3; }, "indices"},
        {"primitive type", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.primitive_type = 6; },
         "primitive type", true},
        {"no geometry", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.streams = {nullptr}; },
         "geometry producer", true},
        {"no indices", [](RenderBatch& b, std::uint32_t&, QuadModelFile&) { b.indices = nullptr; }, "index producer",
         true},
        {"material index", [](RenderBatch&, std::uint32_t& m, QuadModelFile&) { m = 3; }, "material index"},
        {"empty material", [](RenderBatch&, std::uint32_t&, QuadModelFile& p) { p.group.materials[2] = nullptr; },
         "no material"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuadModelFile fresh;
        RenderBatch batch = fresh.quad_batch();
        std::uint32_t material = 2;
        c.spoil(batch, material, fresh);
        Model model;
        model.set_name("wreck");
        model.set_material_group(&fresh.group);
        if (!c.shared) model.add_batch(fresh.quad_batch(), 0);
        model.add_batch(batch, material);
        try {
            load_file(fresh.file({&model}));
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(c.shared ? "Model 'wreck' batch 0" : "Model 'wreck' batch 1"), std::string::npos)
                << text;
            EXPECT_NE(text.find(c.message), std::string::npos) << text;
        }
    }
}

TEST_F(ModelTest, BatchesWithoutAMaterialGroupAreRefused)
{
    auto model = parts.make_model("bare", 0);
    model->set_material_group(nullptr);
    EXPECT_THROW(load({model.get()}), std::runtime_error);
}

TEST_F(ModelTest, ABatchCountBeyondTheRecordIsRefusedBeforeAllocating)
{
    auto model = parts.make_model("big", 0);
    std::string bytes = parts.file({model.get()});
    // The count follows the primitive type and the two producer ids; find it by its neighbours.
    const std::string count_field = corvane_test::u32_bytes(1) + corvane_test::u32_bytes(1);  // N = 1, layer 1
    const std::size_t at = bytes.rfind(count_field);
    ASSERT_NE(at, std::string::npos);
    const std::string huge = corvane_test::u32_bytes(0x20000000);
    bytes.replace(at, 4, huge);
    try {
        load_file(bytes);
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("batch count"), std::string::npos) << error.what();
    }
}

TEST_F(ModelTest, RenderCullsTheSphereAndQueuesEveryBatchWithItsDepth)
{
    struct Case {
        Vector3 position;
        float radius;
        bool queued;
    };
    const Case cases[] = {
        {{0, 0, -100}, 1.5f, true},   // straight ahead
        {{0, 0, 100}, 1.5f, false},   // behind
        {{0, 0, 100}, 150.0f, true},  // behind but reaching into the view
        {{500, 0, -100}, 1.5f, false},
        {{0, 0, -0.5f}, 0.1f, false},  // before the near plane
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.position.x) + " " + ::testing::PrintToString(c.position.z));
        auto model = parts.make_model("m", 0);
        model->add_batch(parts.quad_batch(3), 1);
        Bounds bounds = *model->bounds();
        bounds.radius = c.radius;
        model->set_bounds(bounds);
        model->set_position(c.position);
        model->update_world_transform();
        WireframeNotingDevice frame;
        model->render(frame);
        if (!c.queued) {
            EXPECT_TRUE(frame.batches.empty());
            continue;
        }
        ASSERT_EQ(frame.batches.size(), 2u);
        for (std::size_t i = 0; i < 2; ++i) {
            const RecordingDevice::QueuedBatch& queued = frame.batches[i];
            EXPECT_TRUE(queued.indexed);
            EXPECT_EQ(queued.item, &model->batches()[i]);
            EXPECT_EQ(queued.layer, i == 0 ? 1u : 3u);
            EXPECT_EQ(queued.item->depth_key, -c.position.z);  // view space looks down +z
            auto* parameters = dynamic_cast<Model::ShaderParameters*>(queued.item->parameters);
            ASSERT_NE(parameters, nullptr);
            EXPECT_EQ(parameters->material_index(), i);
        }
        EXPECT_EQ(frame.wireframe_switches, 0u);
    }
}

TEST_F(ModelTest, TheWireframeFlagSwitchesTheDeviceOnlyWhileQueueing)
{
    for (const bool before : {false, true}) {
        for (const bool culled : {false, true}) {
            SCOPED_TRACE(std::string(before ? "on" : "off") + (culled ? " culled" : ""));
            auto model = parts.make_model("wire", 0);
            model->add_batch(parts.quad_batch(), 0);
            model->flags = Model::kWireframe;
            model->set_position({0, 0, culled ? 50.0f : -50.0f});
            model->update_world_transform();
            WireframeNotingDevice frame;
            frame.wireframe = before;
            model->render(frame);
            EXPECT_EQ(frame.wireframe, before);
            if (culled) {
                EXPECT_EQ(frame.wireframe_switches, 0u);
                EXPECT_TRUE(frame.batches.empty());
            } else {
                EXPECT_EQ(frame.wireframe_when_queued, (std::vector<bool>{true, true}));
            }
        }
    }
}

TEST_F(ModelTest, AnInvisibleModelQueuesNothing)
{
    auto model = parts.make_model("hidden", 0);
    model->set_position({0, 0, -50});
    model->update_world_transform();
    model->set_visible(false);
    model->render(device);
    EXPECT_TRUE(device.batches.empty());
}

TEST_F(ModelTest, ACopySharesTheReferencesButHasShaderParametersOfItsOwn)
{
    auto original = parts.make_model("car", 1);
    original->flags = Model::kWireframe;
    original->set_text("rootbox body");
    original->set_visible(false);
    original->set_position({0, 0, -40});
    original->update_world_transform();
    Model copy(*original);
    EXPECT_FALSE(copy.is_visible());
    EXPECT_EQ(copy.material_group(), &parts.group);
    EXPECT_EQ(copy.light_set(), &parts.lights);
    EXPECT_EQ(copy.material_indices(), original->material_indices());
    EXPECT_EQ(copy.flags, Model::kWireframe);
    EXPECT_EQ(copy.text(), "rootbox body");
    EXPECT_EQ(copy.bounds()->radius, 1.5f);
    ASSERT_EQ(copy.batches().size(), 1u);
    EXPECT_EQ(copy.batches()[0].streams, original->batches()[0].streams);
    EXPECT_NE(&copy.batches()[0].streams, &original->batches()[0].streams);

    copy.set_visible(true);
    copy.set_position({0, 0, -60});
    copy.update_world_transform();
    copy.render(device);
    ASSERT_EQ(device.batches.size(), 1u);
    ShaderParameterSource* source = device.batches[0].item->parameters;
    EXPECT_NE(source, original->batches()[0].parameters);
    EXPECT_EQ(source->transform()->world(), &copy.object_to_world());
    EXPECT_EQ(source->transform()->world()->translation(), Vector3(0, 0, -60));
}

TEST_F(ModelTest, SetLayerMovesEveryModelOfATreeAndNothingElse)
{
    Object3D root;
    auto child = parts.make_model("child", 0, 1);
    auto grandchild = parts.make_model("grandchild", 0, 2);
    grandchild->add_batch(parts.quad_batch(0), 1);
    BillboardGroup sparks;
    auto outside = parts.make_model("outside", 0, 1);
    child->set_parent(&root);
    sparks.set_parent(&root);
    grandchild->set_parent(child.get());

    Model::SetLayer visitor(4);
    root.accept(visitor);
    for (const Model* model : {child.get(), grandchild.get()}) {
        for (const RenderBatch& batch : model->batches()) EXPECT_EQ(batch.layer, 4u) << model->name();
    }
    EXPECT_EQ(outside->batches()[0].layer, 1u);
    EXPECT_EQ(sparks.batch().layer, kBillboardLayer);
}

// The answers of a batch's parameters for its material and the model's flags.
TEST_F(ModelTest, ShaderParametersAnswerTheMaterialsRasterizerStates)
{
    struct Case {
        std::uint32_t material_flags;
        std::uint32_t blend;
        std::uint32_t model_flags;
        std::uint32_t cull, fill, depth, source, destination;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 2, 2, 1, 0},
        {0, 1, 0, 1, 2, 1, 4, 5},
        {0, 2, 0, 1, 2, 1, 1, 1},
        {0, 3, 0, 1, 2, 1, 1, 0},  // an unknown blend mode keeps nothing of the background
        {0, 0xFFFFFFFF, 0, 1, 2, 1, 1, 0},
        {Material::kTwoSided, 0, 0, 0, 2, 2, 1, 0},
        {Material::kWireframe, 0, 0, 1, 1, 2, 1, 0},
        {Material::kWireframe | Material::kTwoSided, 1, 0, 0, 1, 1, 4, 5},
        {0, 0, Model::kWireframe, 1, 2, 0, 1, 0},
        {0, 1, Model::kWireframe, 1, 2, 0, 4, 5},
        {0, 2, Model::kWireframe | 3, 1, 2, 0, 1, 1},
        {0, 0, 3, 1, 2, 2, 1, 0},  // other model flags change nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.material_flags << " " << c.blend << " " << c.model_flags);
        Material material;
        material.flags = c.material_flags;
        material.blend = c.blend;
        MaterialGroup group;
        group.materials = {nullptr, &material};
        Model model;
        model.set_material_group(&group);
        model.flags = c.model_flags;
        Model::ShaderParameters parameters(&model, 1);
        RasterizerSP* rasterizer = parameters.rasterizer();
        ASSERT_NE(rasterizer, nullptr);
        EXPECT_EQ(rasterizer->cull_mode(), c.cull);
        EXPECT_EQ(rasterizer->fill_mode(), c.fill);
        EXPECT_EQ(rasterizer->depth_mode(), c.depth);
        EXPECT_EQ(rasterizer->source_blend(), c.source);
        EXPECT_EQ(rasterizer->destination_blend(), c.destination);
        EXPECT_EQ(rasterizer->texcoord_wrap(0), 0u);
    }
}

TEST_F(ModelTest, ShaderParametersAnswerMapsColoursTransformsFogAndLights)
{
    SimpleTexture diffuse, glow, bump, distortion, environment_map;
    Material material;
    material.maps = {&diffuse, &glow, &bump, &distortion, &environment_map};
    material.first_colour = {0.1f, 0.2f, 0.3f, 0.4f};
    material.second_colour = {0.5f, 0.6f, 0.7f, 0.8f};
    material.opacity = 0.25f;
    material.second_value = 9;
    MaterialGroup group;
    group.materials = {&material};
    Model model;
    model.set_material_group(&group);
    model.set_position({3, 4, 5});
    model.update_world_transform();
    Model::ShaderParameters parameters(&model, 0);

    EXPECT_EQ(parameters.diffuse_map(), &diffuse);
    EXPECT_EQ(parameters.self_illumination_map(), &glow);
    EXPECT_EQ(parameters.bump_map(), &bump);
    EXPECT_EQ(parameters.distortion_map(), &distortion);
    EXPECT_EQ(parameters.environment_map(), &environment_map);
    EXPECT_EQ(parameters.second_map(), nullptr);
    EXPECT_EQ(parameters.linear_fog(), nullptr);
    EXPECT_EQ(parameters.bump_environment(), nullptr);

    LightSP* light = parameters.light();
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->first_colour()[2], 0.3f);
    EXPECT_EQ(light->second_colour()[3], 0.8f);
    EXPECT_EQ(light->opacity(), 0.25f);
    EXPECT_EQ(light->second_value(), 9.0f);
    environment.ambient = 0x00102030;
    EXPECT_EQ(light->ambient(), 0x00102030u);
    EXPECT_TRUE(light->lights()->lights.empty());  // no light set

    TransformSP* transform = parameters.transform();
    EXPECT_EQ(transform->world()->translation(), Vector3(3, 4, 5));
    EXPECT_EQ(transform->view(), &camera.view_matrix());
    EXPECT_EQ(transform->projection(), &camera.projection_matrix());

    environment.fog_colour = 0x00ABCDEF;
    environment.fog_density = 0.01f;
    EXPECT_EQ(parameters.exponential_fog(), nullptr);
    environment.fog_enabled = true;
    ExponentialFogSP* fog = parameters.exponential_fog();
    ASSERT_NE(fog, nullptr);
    EXPECT_EQ(fog->colour(), 0x00ABCDEFu);
    EXPECT_EQ(fog->density(), 0.01f);

    Model::ShaderParameters orphan;
    try {
        orphan.world();
        ADD_FAILURE() << "answered";
    } catch (const AssertionException& error) {
        EXPECT_NE(std::string(error.what()).find("model!=0"), std::string::npos);
    }
}

TEST_F(ModelTest, EmptyLightSetEntriesNeverReachTheDevice)
{
    Light first, second;
    LightSet lights;
    lights.lights = {&first, nullptr, &second, nullptr};
    auto original = parts.make_model("lit", 0);
    original->set_light_set(&lights);
    EXPECT_EQ(Model::ShaderParameters(original.get(), 0).lights()->lights, (std::vector<Light*>{&first, &second}));

    // Loaded: entries of id 0 stay in the set (it saves back the same) but are not answered.
    parts.lights.lights = {nullptr, &parts.light, nullptr};
    Model& model = load({parts.make_model("loaded", 0).get()});
    const LightSet& stored = loaded<LightSet>(11);
    EXPECT_EQ(stored.lights.size(), 3u);
    EXPECT_EQ(Model::ShaderParameters(&model, 0).lights()->lights, std::vector<Light*>{&loaded<Light>(10)});
    EXPECT_EQ(save_file(*database), file);
}

}  // namespace
}  // namespace qrn
