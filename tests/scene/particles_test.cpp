#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "engine/io/archive.h"
#include "engine/render/texture.h"
#include "engine/scene/camera.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/particle_effectors.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/rendering_environment.h"
#include "engine/script/callback_values.h"
#include "engine/script/number_values.h"
#include "engine/script/string_value.h"
#include "platform/win32/crt.h"
#include "scene_support.h"
#include "tests/render/recording_device.h"

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

// ---- Effectors ----

TEST(ParticleEffectors, ForcesAndSurfacesChangeOnlyTheVelocitiesTheyShould)
{
    struct Case {
        const char* what;
        std::function<std::unique_ptr<ParticleEffector>()> make;
        Vector3 position, velocity;
        float dt;
        Vector3 expected;
    };
    const auto gravity = [](float strength, float decay, std::uint32_t mode, Vector3 at = {}) {
        return [=] {
            auto g = std::make_unique<GravityEffector>();
            g->strength = strength;
            g->decay = decay;
            g->mode = mode;
            g->set_position(at);
            g->update_transforms();
            return std::unique_ptr<ParticleEffector>(std::move(g));
        };
    };
    const auto deflector = [](float elasticity, float friction, float width = 2, float height = 2) {
        return [=] {
            auto d = std::make_unique<DeflectEffector>();
            d->elasticity = elasticity;
            d->friction = friction;
            d->width = width;
            d->height = height;
            d->update_transforms();
            return std::unique_ptr<ParticleEffector>(std::move(d));
        };
    };
    const Case cases[] = {
        {"no strength", gravity(0, 0, 0), {1, 2, 3}, {4, 5, 6}, 0.5f, {4, 5, 6}},
        {"no strength, point", gravity(0, 1, 1), {1, 2, 3}, {4, 5, 6}, 0.5f, {4, 5, 6}},
        // Directional gravity pulls along the local z axis, the same everywhere without decay.
        {"directional here", gravity(2, 0, 0), {0, 0, 0}, {1, 0, 0}, 0.5f, {1, 0, 1}},
        {"directional far", gravity(2, 0, 0), {50, -7, 300}, {1, 0, 0}, 0.5f, {1, 0, 1}},
        {"negative decay counts as none", gravity(2, -3, 0), {50, -7, 300}, {1, 0, 0}, 0.5f, {1, 0, 1}},
        {"directional decay", gravity(2, 0.5f, 0), {0, 0, 2}, {0, 0, 0}, 1, {0, 0, 2 * std::exp(-1.0f)}},
        {"point attractor", gravity(3, 0, 1, {0, 4, 0}), {0, 0, 0}, {0, 0, 0}, 1, {0, 3, 0}},
        {"point decay", gravity(3, 0.25f, 1, {0, 4, 0}), {0, 0, 0}, {0, 0, 0}, 1, {0, 3 * std::exp(-1.0f), 0}},
        {"at the attractor", gravity(3, 0, 1, {1, 1, 1}), {1, 1, 1}, {2, 0, 0}, 1, {2, 0, 0}},
        // The deflector lies in its x-y plane, 2 x 2 around the origin.
        {"mirror", deflector(1, 0), {0.5f, 0, 1}, {1, 2, -4}, 0.5f, {1, 2, 4}},
        {"stop", deflector(0, 0), {0.5f, 0, 1}, {1, 2, -4}, 0.5f, {1, 2, 0}},
        {"half and friction", deflector(0.5f, 0.25f), {0, 0, -1}, {4, 0, 8}, 0.5f, {3, 0, -4}},
        {"too far this step", deflector(1, 0), {0, 0, 3}, {0, 0, -4}, 0.5f, {0, 0, -4}},
        {"moving away", deflector(1, 0), {0, 0, 1}, {0, 0, 4}, 0.5f, {0, 0, 4}},
        {"parallel", deflector(1, 0), {0, 0, 1}, {3, 0, 0}, 0.5f, {3, 0, 0}},
        {"missing the rectangle", deflector(1, 0), {0, 0, 1}, {8, 0, -4}, 0.5f, {8, 0, -4}},
        {"on the plane inside", deflector(1, 0.5f), {0.5f, 0.5f, 0}, {2, 4, -6}, 0.5f, {1, 2, 0}},
        {"on the plane outside", deflector(1, 0.5f), {1.5f, 0, 0}, {2, 4, -6}, 0.5f, {2, 4, -6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto effector = c.make();
        Particle p;
        p.position = c.position;
        p.velocity = c.velocity;
        effector->accelerate(p, p, c.dt);
        effector->collide(p, p, c.dt);
        EXPECT_NEAR(p.velocity.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(p.velocity.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(p.velocity.z, c.expected.z, 1e-5f);
        EXPECT_EQ(p.position, c.position);
    }
}

TEST(ParticleEffectors, DegenerateAxesAndTurnedDeflectorsUseTheirOwnFrame)
{
    GravityEffector flat;
    flat.strength = 5;
    Matrix squashed;
    squashed.m[2][2] = 0.00005f;
    flat.set_local_orientation(squashed);
    flat.update_transforms();
    Particle p;
    p.velocity = {1, 2, 3};
    flat.accelerate(p, p, 1);
    EXPECT_EQ(p.velocity, Vector3(1, 2, 3));

    // A deflector turned to face +x at x = 10: a particle flying along -x bounces back.
    DeflectEffector wall;
    wall.elasticity = 1;
    Matrix turned;
    turned.set_rotation(0, std::numbers::pi_v<float> / 2, 0);
    wall.set_local_orientation(turned);
    wall.set_position({10, 0, 0});
    wall.update_transforms();
    Particle q;
    q.position = {11, 0.2f, 0.1f};
    q.velocity = {-4, 0, 0};
    wall.collide(q, q, 0.5f);
    EXPECT_NEAR(q.velocity.x, 4, 1e-5f);
    EXPECT_NEAR(q.velocity.y, 0, 1e-5f);
    EXPECT_NEAR(q.velocity.z, 0, 1e-5f);
}

TEST(ParticleEffectors, TheDeflectorClampsItsParametersAtEachUpdate)
{
    DeflectEffector deflect;
    deflect.elasticity = -2;
    deflect.friction = 3;
    deflect.randomness = -1;
    deflect.update_transforms();
    EXPECT_EQ(deflect.elasticity, 0.0f);
    EXPECT_EQ(deflect.friction, 1.0f);
    EXPECT_EQ(deflect.randomness, 0.0f);
    EXPECT_EQ(deflect.width, 1.0f);
    EXPECT_EQ(deflect.height, 1.0f);
}

// ---- Snow particle systems ----

// A system of pool 100 standing at the origin, lifetime 5, birth rate 10,
// speed 1 and no spread, emitting from a point; the clock at 0.
class SnowTest : public ::testing::Test {
protected:
    SnowTest()
    {
        camera.update_transforms();
        environment.camera = &camera;
        snow.set_pool_size(100);
        snow.lifetime = 5;
        snow.birth_rate = 10;
        snow.width = 0;
        snow.depth = 0;
    }

    void step_at(SnowParticleSystem& system, float now)
    {
        clock.set(now);
        system.step();
    }

    EngineContext context{""};
    RenderingEnvironment environment;
    Camera camera;
    SetApplicationClock clock{0};
    SnowParticleSystem snow;
};

TEST_F(SnowTest, EmissionFollowsTheBirthRateAndAgesNewParticlesFromTheirBirthTimes)
{
    step_at(snow, 0.25f);
    // Due at 0.1 and 0.2: (0.25 - 0) x 10 - 0.5 = 2.
    ASSERT_EQ(snow.live_count(), 2u);
    EXPECT_FLOAT_EQ(snow.live_particle(0).death_time, 5.1f);
    EXPECT_FLOAT_EQ(snow.live_particle(1).death_time, 5.2f);
    // Speed 1 along z for their ages 0.15 and 0.05.
    EXPECT_NEAR(snow.live_particle(0).position.z, 0.15f, 1e-6f);
    EXPECT_NEAR(snow.live_particle(1).position.z, 0.05f, 1e-6f);
    EXPECT_EQ(snow.last_update_time(), 0.25f);
}

TEST_F(SnowTest, BirthRateZeroEmitsNothingButExistingParticlesAgeAndMove)
{
    step_at(snow, 0.25f);
    snow.birth_rate = 0;
    step_at(snow, 0.75f);
    ASSERT_EQ(snow.live_count(), 2u);
    EXPECT_NEAR(snow.live_particle(0).position.z, 0.65f, 1e-6f);
    step_at(snow, 5.15f);  // the first has died
    ASSERT_EQ(snow.live_count(), 1u);
    EXPECT_FLOAT_EQ(snow.live_particle(0).death_time, 5.2f);
}

TEST_F(SnowTest, ASecondStepAtTheSameTimeOnlyRefreshesThePreviousPosition)
{
    // Emitting from a point with speed 0: a new particle lies where the emitter
    // is, less the emitter's velocity times its age.
    snow.speed = 0;
    snow.birth_rate = 8;
    SnowParticleSystem moved(snow);
    for (SnowParticleSystem* system : {&snow, &moved}) {
        step_at(*system, 1);
        system->set_position({0, 4, 0});
        system->update_world_transform();
    }
    ASSERT_EQ(moved.live_count(), 8u);
    step_at(moved, 1);  // refreshes: the emitter stands still from here
    EXPECT_EQ(moved.live_count(), 8u);
    for (SnowParticleSystem* system : {&snow, &moved}) step_at(*system, 1.1875f);
    // One more, due at 1.125: age 0.0625.
    ASSERT_EQ(moved.live_count(), 9u);
    EXPECT_NEAR(moved.live_particle(8).position.y, 4, 1e-5f);
    ASSERT_EQ(snow.live_count(), 9u);
    EXPECT_NEAR(snow.live_particle(8).position.y, 4 - 4 / 0.1875f * 0.0625f, 1e-4f);
}

TEST_F(SnowTest, AfterALongPauseOnlyOneLifetimeOfParticlesIsEmitted)
{
    snow.lifetime = 1;
    step_at(snow, 100);
    // From 99: 1 x 10 - 0.5 = 9.5, even: 10.
    ASSERT_EQ(snow.live_count(), 10u);
    // The oldest was due at 99.1: 0.9 of its second gone.
    EXPECT_NEAR(snow.live_particle(0).death_time, 100.1f, 1e-4f);
    EXPECT_NEAR(snow.live_particle(0).position.z, 0.9f, 1e-4f);
    EXPECT_NEAR(snow.live_particle(9).death_time, 101.0f, 1e-4f);
}

TEST_F(SnowTest, AFullPoolEmitsOnlyIntoFreeParticles)
{
    snow.set_pool_size(3);
    step_at(snow, 1);
    EXPECT_EQ(snow.live_count(), 3u);
    step_at(snow, 2);
    EXPECT_EQ(snow.live_count(), 3u);
}

TEST_F(SnowTest, SystemsSteppingInTheSameFrameDrawTheSameRandomSequence)
{
    snow.spread = 2;
    snow.width = 3;
    snow.depth = 1;
    snow.spin_rate = 1;
    SnowParticleSystem other(snow);
    clock.set(2.5f);
    snow.step();
    for (int i = 0; i < 17; ++i) win32::rand();  // something else draws in between
    other.step();
    ASSERT_GT(snow.live_count(), 0u);
    ASSERT_EQ(other.live_count(), snow.live_count());
    bool spread_out = false;
    for (std::uint32_t i = 0; i < snow.live_count(); ++i) {
        EXPECT_EQ(other.live_particle(i).position, snow.live_particle(i).position);
        EXPECT_EQ(other.live_particle(i).velocity, snow.live_particle(i).velocity);
        EXPECT_EQ(other.live_particle(i).angle, snow.live_particle(i).angle);
        EXPECT_EQ(other.live_particle(i).spin, snow.live_particle(i).spin);
        spread_out |= snow.live_particle(i).position.x != snow.live_particle(0).position.x;
    }
    EXPECT_TRUE(spread_out);  // the draws are not all alike
    step_at(snow, 2.6f);
    step_at(other, 2.7f);
    EXPECT_NE(other.live_particle(snow.live_count() - 1).velocity, snow.live_particle(snow.live_count() - 1).velocity);
}

TEST_F(SnowTest, WithoutSpinNewParticlesHaveNoAngleOrSpinAndTakeOneDrawFewer)
{
    snow.birth_rate = 8;
    snow.spin_rate = 0;
    SnowParticleSystem spinning(snow);
    spinning.spin_rate = 3;
    step_at(snow, 0.1875f);  // one particle
    ASSERT_EQ(snow.live_count(), 1u);
    EXPECT_EQ(snow.live_particle(0).angle, 0.0f);
    EXPECT_EQ(snow.live_particle(0).spin, 0.0f);
    win32::rand();
    const int after_one_more = win32::rand();
    step_at(spinning, 0.1875f);
    ASSERT_EQ(spinning.live_count(), 1u);
    EXPECT_EQ(std::fabs(spinning.live_particle(0).spin), 3.0f);
    EXPECT_EQ(win32::rand(), after_one_more);
}

TEST_F(SnowTest, AClockThatWentBackwardsKillsEveryParticle)
{
    snow.birth_rate = 8;
    step_at(snow, 1);
    ASSERT_EQ(snow.live_count(), 8u);
    step_at(snow, 0.5f);
    EXPECT_EQ(snow.live_count(), 0u);
    EXPECT_EQ(snow.last_update_time(), 0.5f);
    step_at(snow, 0.75f);  // emits again from the new time: 0.25 x 8 - 0.5 = 1.5, even: 2
    EXPECT_EQ(snow.live_count(), 2u);
}

TEST_F(SnowTest, EffectorsActInOrderAndEmptyEntriesAreSkipped)
{
    GravityEffector down;
    down.strength = -10;
    down.update_transforms();
    snow.effectors = {nullptr, &down, nullptr};
    step_at(snow, 0.25f);
    step_at(snow, 0.75f);
    // The oldest: speed 1 along z, then half a second of -10 along z applied before moving.
    EXPECT_NEAR(snow.live_particle(0).velocity.z, 1 - 5, 1e-5f);
    EXPECT_NEAR(snow.live_particle(0).position.z, 0.15f + 0.5f * (1 - 5), 1e-5f);
}

TEST_F(SnowTest, VertexAnimationKeysBlendSizeAndColourOverTheLife)
{
    VertexAnimationData keys;
    keys.keys.resize(2);
    keys.keys[0] = {0, 1, 0, 0, 1, 1, 0.25f, 0.5f, 0.25f, 0.125f};
    keys.keys[1] = {0, 0, 0, 1, 0, 3, 0.75f, 0.75f, 0.25f, 0.25f};
    snow.vertex_animation = &keys;
    snow.lifetime = 2;
    snow.birth_rate = 4;
    snow.size_scale = 2;
    step_at(snow, 0.375f);  // one particle, due at 0.25: it dies at 2.25
    ASSERT_EQ(snow.live_count(), 1u);

    struct Case {
        float now;
        float size;
        std::uint32_t colour;
        // The texture rectangle is the one of the key the blend starts from.
        float u0, u1, v1;
    };
    const Case cases[] = {
        {0.25f, 2, 0xFFFF0000, 0.25f, 0.5f, 0.625f},   // born: the first key
        {1.25f, 4, 0x80800080, 0.25f, 0.5f, 0.625f},   // half way: 127.5 rounds to even 128
        {2.25f, 6, 0x000000FF, 0.75f, 1, 1},           // dying: the last key
        {9.0f, 6, 0x000000FF, 0.75f, 1, 1},            // beyond: kept on the last key
        {-50.0f, 2, 0xFFFF0000, 0.25f, 0.5f, 0.625f},  // before birth: kept on the first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        clock.set(c.now);
        RecordingDevice device;
        snow.render(device);
        ASSERT_EQ(snow.billboards.size(), 1u);
        const Billboard& b = snow.billboards[0];
        EXPECT_FLOAT_EQ(b.size, c.size);
        EXPECT_EQ(b.colour, c.colour);
        EXPECT_EQ(b.u0, c.u0);
        EXPECT_EQ(b.u1, c.u1);
        EXPECT_EQ(b.v1, c.v1);
        EXPECT_EQ(device.batches.size(), 1u);
    }

    keys.keys.resize(1);
    clock.set(1.25f);
    RecordingDevice device;
    snow.render(device);
    EXPECT_EQ(snow.billboards[0].colour, 0xFFFF0000u);

    keys.keys.clear();  // no key: drawn as without animation
    snow.render(device);
    EXPECT_EQ(snow.billboards[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(snow.billboards[0].size, 2.0f);
    EXPECT_EQ(snow.billboards[0].u1, 1.0f);
}

TEST_F(SnowTest, AnInvisibleSystemNeitherRefreshesNorDraws)
{
    step_at(snow, 0.25f);
    snow.set_visible(false);
    RecordingDevice device;
    snow.render(device);
    EXPECT_TRUE(snow.billboards.empty());
    EXPECT_TRUE(device.batches.empty());
}

TEST_F(SnowTest, ChannelsSetTheParametersWithTheirClampsAndBirthRateIsAScriptProperty)
{
    snow.birth_rate = -1;
    snow.spread = -2;
    snow.positive_spin_probability = 1.5f;
    snow.speed = -3;
    snow.update_transforms();
    EXPECT_EQ(snow.birth_rate, 0.0f);
    EXPECT_EQ(snow.spread, 0.0f);
    EXPECT_EQ(snow.positive_spin_probability, 1.0f);
    EXPECT_EQ(snow.speed, -3.0f);  // not clamped

    // Channels 2 to 9; values that are no finite number leave their parameter as it is.
    std::vector<FixedFloat> values{FixedFloat(3), FixedFloat(-2), FixedFloat(0.5f),
                                   FixedFloat(std::numeric_limits<float>::quiet_NaN()), FixedFloat(-1),
                                   FixedFloat(std::numeric_limits<float>::infinity()), FixedFloat(2), FixedFloat(2)};
    std::vector<AnimationChannel> channels(2, AnimationChannel{nullptr, AnimationChannel::kFloat, Object3D::type_id});
    for (FixedFloat& value : values) channels.push_back({&value, AnimationChannel::kFloat, Object3D::type_id});
    snow.spread = 0.25f;
    snow.depth = 7;
    snow.assign_channels(channels);
    snow.update_transforms();
    EXPECT_EQ(snow.birth_rate, 3.0f);
    EXPECT_EQ(snow.speed, -2.0f);
    EXPECT_EQ(snow.size_scale, 0.5f);
    EXPECT_EQ(snow.spread, 0.25f);
    EXPECT_EQ(snow.width, 0.0f);
    EXPECT_EQ(snow.depth, 7.0f);
    EXPECT_EQ(snow.spin_rate, 2.0f);
    EXPECT_EQ(snow.positive_spin_probability, 1.0f);

    MemberList members;
    snow.bind(ScopeHandle(), members);
    ValueHandle property;
    for (auto& [name, value] : members) {
        if (name == "birth_rate") property = value;
    }
    ASSERT_TRUE(property);
    property->assign(Integer::create(7), property);
    EXPECT_EQ(snow.birth_rate, 7.0f);
    property->assign(Float::create(2.5f), property);
    EXPECT_EQ(snow.birth_rate, 2.5f);
    property->assign(String::create("fast"), property);
    EXPECT_EQ(snow.birth_rate, 2.5f);
    const ValueHandle read = property->value(property);
    ASSERT_TRUE(read->is_a(Float::type_id));
    EXPECT_EQ(static_cast<Float&>(*read).float_value(), 2.5f);
}

}  // namespace
}  // namespace qrn

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

class ParticleRecords : public ::testing::Test {
protected:
    EngineContext context{""};
    SetApplicationClock clock{0};
};

TEST_F(ParticleRecords, ASystemLoadsItsEffectorsParametersAndKeysAndSavesThemBack)
{
    GravityEffector gravity;
    gravity.strength = -9.81f;
    gravity.decay = 0.5f;
    gravity.mode = 1;
    DeflectEffector ground;
    ground.elasticity = 0.5f;
    ground.friction = 0.25f;
    ground.width = 8;
    ground.height = 6;
    ground.randomness = 0.125f;
    VertexAnimationData keys;
    keys.keys.resize(3);
    keys.keys[2].alpha = 0;
    SimpleTexture flake;
    SnowParticleSystem snow;
    snow.effectors = {&gravity, nullptr, &ground};
    snow.texture = &flake;
    snow.set_blend_mode(3);
    snow.set_pool_size(300);
    snow.lifetime = 4;
    snow.birth_rate = 50;
    snow.spin_rate = 2;
    snow.vertex_animation = &keys;
    const std::string file = corvane_test::write_database({&gravity, &ground, &keys, &flake, &snow});
    const auto database = load_file(file);
    EXPECT_EQ(save_file(*database), file);

    const auto& objects = database->objects();
    auto& loaded = dynamic_cast<SnowParticleSystem&>(*objects[4]);
    EXPECT_EQ(loaded.effectors, (std::vector<ParticleEffector*>{dynamic_cast<ParticleEffector*>(objects[0].get()),
                                                                 nullptr,
                                                                 dynamic_cast<ParticleEffector*>(objects[1].get())}));
    EXPECT_EQ(loaded.vertex_animation, objects[2].get());
    EXPECT_EQ(loaded.vertex_animation->keys.size(), 3u);
    EXPECT_EQ(loaded.texture, objects[3].get());
    EXPECT_EQ(loaded.blend_mode(), 3u);
    EXPECT_EQ(loaded.pool_size(), 300u);
    EXPECT_EQ(loaded.live_count(), 0u);
    EXPECT_EQ(loaded.lifetime, 4.0f);
    EXPECT_EQ(loaded.birth_rate, 50.0f);
    EXPECT_EQ(loaded.spin_rate, 2.0f);
    EXPECT_EQ(loaded.class_id(), SnowParticleSystem::type_id);
    EXPECT_TRUE(loaded.is_a(ParticleSystem::type_id));
    EXPECT_TRUE(loaded.is_a(BillboardGroup::type_id));

    // The empty effector entry is skipped when the system steps.
    clock.set(1);
    loaded.update_transforms();
    EXPECT_GT(loaded.live_count(), 0u);
}

TEST_F(ParticleRecords, UnboundedPoolsNonNumbersAndOversizedKeyListsAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(SnowParticleSystem&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"pool", [](SnowParticleSystem& s) { s.set_pool_size(SnowParticleSystem::kMaxPool + 1); }, "pool"},
        {"lifetime", [](SnowParticleSystem& s) { s.lifetime = std::numeric_limits<float>::quiet_NaN(); },
         "lifetime"},
        {"birth rate", [](SnowParticleSystem& s) { s.birth_rate = std::numeric_limits<float>::infinity(); },
         "birth rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SnowParticleSystem snow;
        snow.set_name("flurry");
        c.spoil(snow);
        try {
            load_file(corvane_test::write_database({&snow}));
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("flurry"), std::string::npos) << error.what();
        }
    }
    SnowParticleSystem largest;
    largest.set_pool_size(SnowParticleSystem::kMaxPool);
    EXPECT_NO_THROW(load_file(corvane_test::write_database({&largest})));

    const std::string keys = u32_bytes(1) + record(VertexAnimationData::type_id, 1, u32_bytes(3) + std::string(80, '\0'));
    try {
        load_file(keys);
        ADD_FAILURE() << "loaded";
    } catch (const std::range_error& error) {
        EXPECT_STREQ(error.what(), "Archive::read(std::vector<T>*) Invalid vector size");
    }
    EXPECT_NO_THROW(
        load_file(u32_bytes(1) + record(VertexAnimationData::type_id, 1, u32_bytes(2) + std::string(80, '\0'))));
}

}  // namespace
}  // namespace qrn
