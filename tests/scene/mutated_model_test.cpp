#include <gtest/gtest.h>

#include <exception>

#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "model_support.h"
#include "scene_support.h"
#include "tests/render/mesh_support.h"
#include "tests/render/mutator.h"
#include "tests/render/recording_device.h"

// Damaged model files must load or fail with an exception, never crash: small
// valid files of models over a mesh, materials and lights are mutated
// deterministically, and what loads is drawn and asked for every parameter
// answer; the sanitizer build checks each run.
namespace qrn {
namespace {

using namespace qrn::testing;

constexpr int kMutationsPerSeed = 1500;

std::vector<std::string> seeds()
{
    QuadModelFile parts;
    auto plain = parts.make_model("plain", QuadModelFile::kOpaque);
    auto layered = parts.make_model("layered", QuadModelFile::kBlended, 2);
    layered->add_batch(parts.quad_batch(4), QuadModelFile::kAdditive);
    layered->flags = Model::kWireframe;
    layered->set_text("rootbox wheel");
    layered->set_parent(plain.get());
    Model empty;
    const std::string first = parts.file({plain.get(), layered.get(), &empty});
    parts.lights.lights = {nullptr, &parts.light};
    layered->remove_from_parent();
    const std::string second = parts.file({layered.get()});
    return {first, second};
}

// Everything a device asks of a batch's parameters.
void ask_parameters(ShaderParameterSource& source)
{
    if (RasterizerSP* r = source.rasterizer()) {
        r->cull_mode();
        r->fill_mode();
        r->depth_mode();
        r->source_blend();
        r->destination_blend();
    }
    if (TransformSP* t = source.transform()) t->world();
    if (LightSP* l = source.light()) {
        for (const Light* light : l->lights()->lights) EXPECT_NE(light, nullptr);
        l->first_colour();
        l->second_colour();
        l->opacity();
    }
    source.diffuse_map();
    source.environment_map();
}

TEST(MutatedModelRecords, EveryMutationLoadsOrThrows)
{
    EngineContext context("");
    RenderingEnvironment environment;
    Camera camera;
    camera.near_distance = 0.1f;
    camera.field_of_view = 3.0f;
    camera.update_transforms();
    environment.camera = &camera;
    int loaded = 0, refused = 0;
    std::uint32_t seed_number = 0;
    for (const std::string& seed : seeds()) {
        ASSERT_NO_THROW(load_file(seed));
        Mutator mutator(++seed_number * 7919);
        for (int k = 0; k < kMutationsPerSeed; ++k) {
            const std::string file = mutator.mutate(seed);
            try {
                const auto database = load_file(file);
                draw_all(*database);
                RecordingDevice device;
                for (const auto& object : database->objects()) {
                    if (auto* model = dynamic_cast<Model*>(object.get())) model->render(device);
                }
                for (const RecordingDevice::QueuedBatch& queued : device.batches) ask_parameters(*queued.item->parameters);
                save_file(*database);
                ++loaded;
            } catch (const std::exception&) {
                ++refused;
            }
        }
    }
    // Both outcomes occur, so the mutations reach past the first checks.
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace qrn
