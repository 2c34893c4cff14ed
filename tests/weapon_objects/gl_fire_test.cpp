// A composed run on the real device over OpenGL: a test shooter without a gun
// fires twenty bullets and two rockets from definition files across the real
// terrain at a target; the hits reach a receiver through the real message
// router, the rockets' craters lower the ground at the impact, and the frames
// seen from beside the line of fire show the tracers along it and nowhere else.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Core/MessageReceiver.h"
#include "Source/InGame/Core/MessageRouter.h"
#include "Source/InGame/Core/Messages.h"
#include "Source/InGame/Core/ProjectileProducer.h"
#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "Source/Landscape/Landscape.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/file_archive_locator.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/landscape/game_context.h"
#include "tests/landscape/terrain_images.h"
#include "tests/support/memory_data_store.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

using namespace qrn::testing;

constexpr ObjectHandle kShooter = 0x0101;
constexpr ObjectHandle kTarget = 0x0305;
constexpr D3DCOLOR kSky = 0xFF102040;
constexpr D3DCOLOR kTracer = 0xFFFFFF00;
constexpr float kFrame = 1.0f / 64.0f;

// Vertex colours drawn unlit.
const char* const kRenderMethods =
    "Gouraud\r\n{\r\n"
    "    Method { shader Gouraud fetch_position xform_position_objspace_clipspace_4x4 output_position\r\n"
    "             fetch_color0 output_color0 }\r\n"
    "    Method { shader Gouraud d3dff_transform d3dff_emissive_vertex }\r\n"
    "}\r\n";

// Keeps every ranged hit the router hands out.
struct HitReceiver : MessageReceiver {
    std::vector<RangedHitMessage> hits;
    void on_ranged_hit(RangedHitMessage& message) override { hits.push_back(message); }
};

std::string cube_model(const char* colour)
{
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource(
        "shot.scene", std::string("<scene>\n  <material name=\"m\"/>\n"
                                  "  <model name=\"shot\" primitive=\"box\" size=\"24 24 24\" materials=\"m\" colours=\"") +
                          colour + "\"/>\n</scene>\n"));
    return qrn::tools::model_file(objects.file_order());
}

class GlFire : public GlDrawTest {
protected:
    void SetUp() override
    {
        std::ifstream fragments(CORVANE_D3D_FRAGMENTS, std::ios::binary);
        folder.write("data/d3d/fragments.nvo", std::string(std::istreambuf_iterator<char>(fragments), {}));
        qrn::Archive methods = corvane_test::fixed_archive("render_methods.txt", kRenderMethods);
        context_.render_methods().parse(methods);
        make_device();
        game.context.render_device = device_.get();
        game.context.motiontrail = false;

        // A flat range (ground at 0, x 0 .. 16000 and z 0 .. -16000) and a crater block that digs 60 samples deep.
        landscape_test::write_map(folder, "range", landscape_test::BlockImages(64, 64, 128));
        folder.write_block("range", "boom0", landscape_test::BlockImages(6, 6, 60, 255));
        folder.write("data/graphics/weapons/nothing/nothing-a.QUORIN", cube_model("ffff00"));
        folder.write("data/graphics/weapons/rapier-missile/rapier-missile-a.QUORIN", cube_model("ff0000"));
        index = std::make_unique<DataFileIndex>("data");
        landscape.load("range");

        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(&landscape));
        auto& field = test_world::state(world.playfield());
        field.landscape = &landscape;
        field.effect_manager = &effects;
        field.weapon_pool = &pool;
        field.projectile_manager = &projectiles;
        // The shared shot models come from the files written above.
        auto& objects = fake(*world.playfield().object_manager());
        objects.factories[class_id::LODObject3D] = [&objects]() -> qrn::Object3D* {
            const Call& call = objects.log.calls().back();
            auto model = std::make_unique<LODObject3D>();
            if (!model->load_model(call.args.at(0), call.args.at(1), nullptr)) return nullptr;
            return model.release();
        };
        router.add_receiver(&receiver);
        environment.camera = &camera;
    }
    void TearDown() override
    {
        router.remove_receiver(&receiver);
        environment.camera = nullptr;
        game.context.render_device = nullptr;
        GlDrawTest::TearDown();
    }

    ObjectManager::State& objects() { return fake(*world.playfield().object_manager()); }
    void set_time(float game_time)
    {
        test_world::state(world).game_time = game_time;
        test_world::state(world).frame_time = kFrame;
    }

    landscape_test::TerrainFolder folder;
    landscape_test::GameContext game;
    std::unique_ptr<DataFileIndex> index;
    qrn::RenderingEnvironment environment;
    qrn::Camera camera;
    ConnectionManager connection;
    MessageRouter router;
    GameWorld world;
    qrn::FileArchiveLocator locator;
    Landscape landscape{locator, &world};
    EffectManager effects{&world};
    WeaponPool pool{&world};
    ProjectileManager projectiles{&world};
    HitReceiver receiver;
};

TEST_F(GlFire, ShotsHitThroughTheRouterRocketsDigCratersAndTracersShowAlongTheLineOfFire)
{
    qrn::Archive archive = corvane_test::fixed_archive(
        "game_projectiles.xml",
        "<w><projectile name=\"mg\"><on_fire><vorka_bullet speed=\"3000\" damage=\"5\" tracer_rate=\"1\"/>"
        "</on_fire></projectile><projectile name=\"rack\"><on_fire><vorka_rocket speed=\"1500\" damage=\"40\"/>"
        "</on_fire></projectile></w>");
    projectiles.load(archive, false);
    ProjectileProducer* mg = projectiles.create_producer("mg", kShooter);
    ProjectileProducer* rack = projectiles.create_producer("rack", kShooter);

    // The line of fire runs 20 above the ground along z from kFrom; the
    // target's chassis stands 400 units down it: every object cast along it
    // finds its near side.
    const qrn::Vector3 kFrom{8000.0f, 20.0f, -12000.0f};
    const qrn::Vector3 impact = kFrom + qrn::Vector3{0.0f, 0.0f, 400.0f};
    qrn::Object3D chassis;
    objects().kinds[&chassis] = 2;
    objects().owners[&chassis] = kTarget;
    objects().ray_fraction = 0.5f;
    objects().ray_object = &chassis;
    objects().ray_hit.point = impact;
    objects().ray_hit.normal = {0.0f, 0.0f, -1.0f};
    objects().ray_hit.remaining = 1.0f;
    const ProjectileShot shot{kFrom, {0.0f, 0.0f, 1.0f}, {}, kTarget};
    const float ground_before = landscape.height_at(impact.x, impact.z);

    // The camera stands 250 units beside the middle of the line, level with
    // it and facing it: the line of fire crosses the middle row of the frame.
    qrn::Matrix turn;
    turn.set_rotation(0.0f, std::acos(-1.0f) / 2.0f, 0.0f);
    camera.field_of_view = 1.5707964f;
    camera.far_distance = 5000.0f;
    camera.set_local_orientation(turn);
    camera.update_transforms();
    const float side = camera.world_matrix().row(2).x > 0.0f ? 250.0f : -250.0f;  // the view axis points back
    camera.set_position(kFrom + qrn::Vector3{side, 0.0f, 200.0f});
    camera.update_transforms();

    std::set<std::uint32_t> tracer_columns;
    int stray_pixels = 0;
    float now = 0.0f;
    for (int f = 0; f < 80; ++f) {
        if (f % 3 == 0 && f / 3 < 20) mg->fire(&shot, nullptr);
        if (f == 0 || f == 32) rack->fire(&shot, nullptr);
        now += kFrame;
        set_time(now);
        pool.update();
        frame(kSky, [&] { pool.render(*device_); });
        router.flush();
        for (std::uint32_t y = 0; y < kSize; ++y)
            for (std::uint32_t x = 0; x < kSize; ++x) {
                const D3DCOLOR c = pixel(x, y);
                if (red_of(c) < 200 || green_of(c) < 200 || blue_of(c) > 60) continue;  // not the tracers' yellow
                if (y + 4 >= kSize / 2 && y <= kSize / 2 + 4) tracer_columns.insert(x);
                else ++stray_pixels;
            }
    }
    now += kFrame;
    set_time(now);
    pool.update();
    router.flush();

    float damage = 0.0f;
    for (const RangedHitMessage& hit : receiver.hits) {
        EXPECT_EQ(hit.shooter, kShooter);
        EXPECT_EQ(hit.target, kTarget);
        damage += hit.damage;
    }
    EXPECT_EQ(receiver.hits.size(), 20u + 2u);
    EXPECT_FLOAT_EQ(damage, 20 * 5.0f + 2 * 40.0f);
    EXPECT_LT(landscape.height_at(impact.x, impact.z), ground_before) << "the craters lowered the ground at the impact";
    // The tracers were seen along the middle rows over most of the line's
    // length (about 50 of the frame's 64 columns), and nothing else was yellow.
    ASSERT_FALSE(tracer_columns.empty());
    EXPECT_GE(tracer_columns.size(), 10u);
    EXPECT_GE(*tracer_columns.rbegin() - *tracer_columns.begin(), 32u);
    EXPECT_EQ(stray_pixels, 0);
    projectiles.release_producer(mg);
    projectiles.release_producer(rack);
}

}  // namespace
