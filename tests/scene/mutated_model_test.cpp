#include <gtest/gtest.h>

#include <exception>
#include <functional>

#include "engine/scene/camera.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/rendering_environment.h"
#include "model_support.h"
#include "scene_support.h"
#include "tests/render/mesh_support.h"
#include "tests/render/mutator.h"
#include "tests/render/recording_device.h"

// Damaged model files must load or fail with an exception, never crash: small
// valid files of models over a mesh, materials and lights, and of particle
// systems with effectors and keys, are mutated deterministically; what loads
// is stepped, drawn and asked for every parameter answer. The sanitizer build
// checks each run.
namespace qrn {
namespace {

using namespace qrn::testing;

constexpr int kMutationsPerSeed = 1500;

std::vector<std::string> model_seeds()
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

// Runs `use` on kMutationsPerSeed mutations of every seed (each seed must
// load); expects both outcomes, so that the mutations reach past the first checks.
void expect_loads_or_throws(const std::vector<std::string>& seeds, const std::function<void(const std::string&)>& use)
{
    int loaded = 0, refused = 0;
    std::uint32_t seed_number = 0;
    for (const std::string& seed : seeds) {
        ASSERT_NO_THROW(use(seed));
        Mutator mutator(++seed_number * 7919);
        for (int k = 0; k < kMutationsPerSeed; ++k) {
            try {
                use(mutator.mutate(seed));
                ++loaded;
            } catch (const std::exception&) {
                ++refused;
            }
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

class MutatedRecords : public ::testing::Test {
protected:
    MutatedRecords()
    {
        camera.near_distance = 0.1f;
        camera.field_of_view = 3.0f;
        camera.update_transforms();
        environment.camera = &camera;
    }

    EngineContext context{""};
    RenderingEnvironment environment;
    Camera camera;
    SetApplicationClock clock{0};
};

TEST_F(MutatedRecords, EveryMutatedModelFileLoadsOrThrows)
{
    expect_loads_or_throws(model_seeds(), [](const std::string& file) {
        const auto database = load_file(file);
        draw_all(*database);
        RecordingDevice device;
        for (const auto& object : database->objects()) {
            if (auto* model = dynamic_cast<Model*>(object.get())) model->render(device);
        }
        for (const RecordingDevice::QueuedBatch& queued : device.batches) ask_parameters(*queued.item->parameters);
        save_file(*database);
    });
}

// Particle systems with effectors, keys and a texture.
std::vector<std::string> particle_seeds()
{
    GravityEffector gravity;
    gravity.strength = -5;
    gravity.decay = 0.1f;
    DeflectEffector ground;
    ground.elasticity = 0.5f;
    ground.randomness = 0.5f;
    ground.width = 100;
    ground.height = 100;
    ground.set_position({0, 0, -1});
    VertexAnimationData keys;
    keys.keys.resize(3);
    SimpleTexture flake;
    SnowParticleSystem snow;
    snow.effectors = {&gravity, nullptr, &ground};
    snow.texture = &flake;
    snow.set_pool_size(64);
    snow.birth_rate = 40;
    snow.spread = 1;
    snow.spin_rate = 1;
    snow.vertex_animation = &keys;
    SnowParticleSystem plain;
    plain.set_pool_size(8);
    return {corvane_test::write_database({&gravity, &ground, &keys, &flake, &snow}),
            corvane_test::write_database({&plain, &keys})};
}

TEST_F(MutatedRecords, EveryMutatedParticleFileLoadsOrThrows)
{
    expect_loads_or_throws(particle_seeds(), [this](const std::string& file) {
        const auto database = load_file(file);
        RecordingDevice device;
        for (const float now : {0.5f, 1.0f, 0.25f, 3.0f}) {
            clock.set(now);
            for (const auto& object : database->objects()) {
                if (auto* node = dynamic_cast<Object3D*>(object.get())) node->update_transforms();
            }
            for (const auto& object : database->objects()) {
                if (auto* snow = dynamic_cast<SnowParticleSystem*>(object.get())) snow->render(device);
            }
        }
        for (const RecordingDevice::QueuedBatch& queued : device.batches) {
            VertexFormat format;
            std::uint32_t count = 0;
            queued.item->streams[0]->vertex_format(format, count);
            std::vector<std::uint8_t> vertices(std::size_t{vertex_size(format)} * count);
            queued.item->streams[0]->fill(vertices.data(), 0, count);
        }
        save_file(*database);
    });
}

}  // namespace
}  // namespace qrn
