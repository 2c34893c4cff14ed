// Halos through the effect manager: the billboard each live halo adds to its
// group as time passes (key frames on the frame clock, life on game time, the
// aligned frame, the colour rule of each blend mode), and one batch per image
// and blend mode on the recording device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Source/InGame/Object/effects/HaloEffect.h"
#include "effect_world.h"
#include "engine/render/shader_parameter_source.h"

namespace {

using effect_test::EffectWorld;
using effect_test::file_of;

constexpr const char* kFade =
    R"E(<halo image="spark" time="1"><halo_keyframe time="0" opacity="1"/><halo_keyframe time="1" opacity="0"/></halo>)E";
constexpr const char* kRaised =
    R"E(<halo image="spark" align="normal"><halo_keyframe time="0" position="(0,10,0)"/></halo>)E";
constexpr const char* kRaisedUnaligned = R"E(<halo image="spark"><halo_keyframe time="0" position="(0,10,0)"/></halo>)E";
constexpr const char* kHalfOpacity = R"E(<halo_keyframe time="0.5" opacity="0.5"/></halo>)E";

struct HaloCase {
    const char* what;
    std::string halo;
    EffectTransform transform;
    float age;
    float time;  // seconds after the start, on both clocks
    // The billboard drawn then, or none when the halo has ended.
    std::optional<qrn::Billboard> billboard;
};

// A billboard at position with colour, size 50 and no rotation unless given.
qrn::Billboard drawn(qrn::Vector3 position, std::uint32_t colour, float size = 50.0f, float angle = 0.0f)
{
    qrn::Billboard b;
    b.x = position.x;
    b.y = position.y;
    b.z = position.z;
    b.size = size;
    b.angle = angle;
    b.colour = colour;
    return b;
}

const EffectTransform kAtOrigin{};
const EffectTransform kAtFive{{5, 0, 0}, {9, 9, 9}, {1, 0, 0}};

const std::vector<HaloCase> kHalos = {
    {"fading: opaque at the start", kFade, kAtOrigin, 0.0f, 0.0f, drawn({}, 0xFFFFFFFF)},
    {"fading: half way", kFade, kAtOrigin, 0.0f, 0.5f, drawn({}, 0x7FFFFFFF)},
    {"fading: transparent at the end, still alive", kFade, kAtOrigin, 0.0f, 1.0f, drawn({}, 0x00FFFFFF)},
    {"fading: gone after one second", kFade, kAtOrigin, 0.0f, 1.01f, std::nullopt},
    {"aged 0.25: starts at 0.75", kFade, kAtOrigin, 0.25f, 0.0f, drawn({}, 0xBFFFFFFF)},
    {"aged 0.25: transparent 0.75 s later", kFade, kAtOrigin, 0.25f, 0.75f, drawn({}, 0x00FFFFFF)},
    {"aged 0.25: gone after 0.75 s", kFade, kAtOrigin, 0.25f, 0.76f, std::nullopt},
    {"aged beyond its time: never drawn", kFade, kAtOrigin, 2.0f, 0.0f, std::nullopt},
    {"aligned: the offset turns with the direction", kRaised, kAtFive, 0.0f, 0.1f, drawn({15, 0, 0}, 0xFFFFFFFF)},
    {"aligned along z", kRaised, {{5, 0, 0}, {}, {0, 0, -3}}, 0.0f, 0.1f, drawn({5, 0, -10}, 0xFFFFFFFF)},
    {"aligned without a direction: at the start", kRaised, {{5, 0, 0}, {}, {}}, 0.0f, 0.1f,
     drawn({5, 0, 0}, 0xFFFFFFFF)},
    {"unaligned: a world offset", kRaisedUnaligned, kAtFive, 0.0f, 0.1f, drawn({5, 10, 0}, 0xFFFFFFFF)},
    {"premultiplied at opacity 0.5", std::string(R"E(<halo image="spark" blend="premultiplied">)E") + kHalfOpacity,
     kAtOrigin, 0.0f, 0.2f, drawn({}, 0x007F7F7F)},
    {"add at opacity 0.5", std::string(R"E(<halo image="spark" blend="add">)E") + kHalfOpacity, kAtOrigin, 0.0f, 0.2f,
     drawn({}, 0x7FFFFFFF)},
    {"normal at opacity 0.5", std::string(R"E(<halo image="spark" blend="normal">)E") + kHalfOpacity, kAtOrigin,
     0.0f, 0.2f, drawn({}, 0x7FFFFFFF)},
    {"add_no_alpha at opacity 0.5", std::string(R"E(<halo image="spark" blend="add_no_alpha">)E") + kHalfOpacity,
     kAtOrigin, 0.0f, 0.2f, drawn({}, 0x7FFFFFFF)},
    {"one opacity key holds over the whole life", std::string(R"E(<halo image="spark">)E") + kHalfOpacity, kAtOrigin,
     0.0f, 0.45f, drawn({}, 0x7FFFFFFF)},
    {"an opacity key above 1 stays opaque white", R"E(<halo image="spark"><halo_keyframe time="0" opacity="2"/></halo>)E",
     kAtOrigin, 0.0f, 0.1f, drawn({}, 0xFFFFFFFF)},
    {"an opacity key below 0 stays transparent white",
     R"E(<halo image="spark"><halo_keyframe time="0" opacity="-1"/></halo>)E", kAtOrigin, 0.0f, 0.1f,
     drawn({}, 0x00FFFFFF)},
    {"premultiplied above 1 is full grey without alpha",
     R"E(<halo image="spark" blend="premultiplied"><halo_keyframe time="0" opacity="1.5"/></halo>)E", kAtOrigin,
     0.0f, 0.1f, drawn({}, 0x00FFFFFF)},
    {"a rotation key of 90 degrees", R"E(<halo image="spark"><halo_keyframe time="0" rotation="90"/></halo>)E",
     kAtOrigin, 0.0f, 0.1f, drawn({}, 0xFFFFFFFF, 50.0f, 1.5707964f)},
    {"the size attribute without size keys", R"E(<halo image="spark" size="20"/>)E", kAtOrigin, 0.0f, 0.1f,
     drawn({}, 0xFFFFFFFF, 20.0f)},
    {"key times are fractions of the halo's time",
     R"E(<halo image="spark" time="2"><halo_keyframe time="0.5" size="10"/><halo_keyframe time="1" size="30"/></halo>)E",
     kAtOrigin, 0.0f, 1.5f, drawn({}, 0xFFFFFFFF, 20.0f)},
    {"a later key at the same time counts",
     R"E(<halo image="spark"><halo_keyframe time="0" size="10"/><halo_keyframe time="0" size="40"/></halo>)E",
     kAtOrigin, 0.0f, 0.1f, drawn({}, 0xFFFFFFFF, 40.0f)},
    {"a value that is no number leaves its channel out, the others kept",
     R"E(<halo image="spark"><halo_keyframe time="0" opacity="half" size="7" rotation="x"/></halo>)E", kAtOrigin,
     0.0f, 0.1f, drawn({}, 0xFFFFFFFF, 7.0f)},
    {"a key frame without time is ignored",
     R"E(<halo image="spark"><halo_keyframe size="7"/><halo_keyframe time="0" opacity="0.5"/></halo>)E", kAtOrigin,
     0.0f, 0.1f, drawn({}, 0x7FFFFFFF)},
};

class HaloEffectTest : public ::testing::Test {
protected:
    HaloEffectTest() { fake_effects::state(world_.textures).available = {"spark", "smoke"}; }

    // The billboards of every group drawn in a frame at `time`.
    std::vector<qrn::Billboard> frame(EffectManager& manager, float time)
    {
        world_.set_time(time);
        manager.update();
        manager.render(world_.device);
        std::vector<qrn::Billboard> all;
        for (const auto& [key, group] : EffectWorld::state(manager).groups)
            all.insert(all.end(), group->billboards.begin(), group->billboards.end());
        return all;
    }

    EffectWorld world_;
};

TEST_F(HaloEffectTest, AHaloAddsItsKeyedBillboardEachFrameWhileItLives)
{
    constexpr float kStart = 100.0f;
    for (const HaloCase& c : kHalos) {
        SCOPED_TRACE(c.what);
        auto manager = world_.load(file_of(R"E(<effect name="h">)E" + c.halo + "</effect>"));
        world_.set_time(kStart);
        ASSERT_TRUE(manager->spawn_effect(manager->find_effect("h"), &c.transform, c.age));
        const std::vector<qrn::Billboard> billboards = frame(*manager, kStart + c.time);
        if (!c.billboard) {
            EXPECT_TRUE(billboards.empty());
            EXPECT_TRUE(EffectWorld::state(*manager).live.empty());
            continue;
        }
        ASSERT_EQ(billboards.size(), 1u);
        const qrn::Billboard& b = billboards[0];
        EXPECT_NEAR(b.x, c.billboard->x, 1e-4f);
        EXPECT_NEAR(b.y, c.billboard->y, 1e-4f);
        EXPECT_NEAR(b.z, c.billboard->z, 1e-4f);
        EXPECT_EQ(b.colour, c.billboard->colour) << std::hex << b.colour;
        EXPECT_FLOAT_EQ(b.size, c.billboard->size);
        EXPECT_EQ(b.angle, c.billboard->angle);
        EXPECT_EQ(b.u0, 0.0f);
        EXPECT_EQ(b.v0, 0.0f);
        EXPECT_EQ(b.u1, 1.0f);
        EXPECT_EQ(b.v1, 1.0f);
    }
}

TEST_F(HaloEffectTest, TheAnimationRunsOnTheFrameClockAndTheLifeOnGameTime)
{
    auto manager = world_.load(file_of(std::string(R"E(<effect name="h">)E") + kFade + "</effect>"));
    world_.set_time(0.0f);
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("h"), &kAtOrigin, 0.0f));
    // The game clock stands still (a pause) while the frame clock goes on.
    world_.clock.seconds = 0.5f;
    manager->update();
    manager->render(world_.device);
    const auto& groups = EffectWorld::state(*manager).groups;
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups.begin()->second->billboards.size(), 1u);
    EXPECT_EQ(groups.begin()->second->billboards[0].colour, 0x7FFFFFFFu);
    world_.clock.seconds = 5.0f;
    manager->update();
    EXPECT_EQ(EffectWorld::state(*manager).live.size(), 1u);
}

TEST_F(HaloEffectTest, HalosOfOneImageAndBlendDrawInOneBatchAndAnotherBlendInASecondWithTheSameTexture)
{
    auto manager = world_.load(file_of(R"E(<effect name="a"><halo image="spark"/></effect>
        <effect name="b"><halo image="spark" size="9"/></effect>
        <effect name="c"><halo image="spark" blend="normal"/></effect>
        <effect name="d"><halo image="smoke"/></effect>)E"));
    const auto& textures = fake_effects::state(world_.textures).log.named("load_texture");
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_THAT(textures[0].args, ::testing::ElementsAre("data\\effects\\textures\\", "spark", "true", "true", "true"));
    EXPECT_EQ(textures[1].args[1], "smoke");

    for (const char* name : {"a", "b", "a", "c"})
        ASSERT_TRUE(manager->spawn_effect(manager->find_effect(name), &kAtOrigin, 0.0f));
    manager->update();
    manager->render(world_.device);
    // In (image, blend) order: spark normal, spark add; the smoke group has nothing to draw.
    const auto& draws = world_.device.batches;
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_TRUE(draws[0].indexed);
    EXPECT_EQ(draws[0].primitive_count, 2u);
    EXPECT_EQ(draws[1].primitive_count, 6u);
    const auto& groups = EffectWorld::state(*manager).groups;
    const qrn::BillboardGroup* normal = groups.at({"spark", 0});
    const qrn::BillboardGroup* add = groups.at({"spark", 2});
    EXPECT_EQ(draws[0].item, &normal->batch());
    EXPECT_EQ(draws[1].item, &add->batch());
    EXPECT_EQ(normal->blend_mode(), 0u);
    EXPECT_EQ(add->blend_mode(), 2u);
    EXPECT_NE(normal->texture, nullptr);
    EXPECT_EQ(normal->texture, add->texture);

    // The next frame refills the batches from scratch.
    world_.device.batches.clear();
    manager->update();
    manager->render(world_.device);
    ASSERT_EQ(world_.device.batches.size(), 2u);
    EXPECT_EQ(world_.device.batches[1].primitive_count, 6u);
}

}  // namespace
