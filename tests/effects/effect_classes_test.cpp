// The effect producers and instances: random choices, groups of a shock wave
// and a 3D sound, 3D sounds on the recording sound back end, streaks, and the
// free lists that make restarts allocation-free (this program's operator new
// counts the allocations of the main thread while armed).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <new>
#include <set>
#include <string>

#include "Source/InGame/Object/effects/HaloEffect.h"
#include "effect_world.h"

namespace {

thread_local bool counting = false;
std::atomic<long> allocations{0};

}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
// The standard library's no-throw form (taken by std::stable_sort's buffer,
// for one) must come from the same heap as the operator delete above.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

using EffectClasses::EffectInstance;
using effect_test::EffectWorld;
using effect_test::file_of;

class EffectClassesTest : public ::testing::Test {
protected:
    EffectClassesTest() { fake_effects::state(world_.textures).available = {"spark"}; }

    EffectClasses::EffectProducer& producer(EffectManager& manager, const std::string& name)
    {
        const int id = manager.find_effect(name);
        EXPECT_GE(id, 0) << name;
        return *EffectWorld::state(manager).producers.at(static_cast<std::size_t>(id));
    }

    EffectWorld world_;
    const EffectTransform origin_{};
};

TEST_F(EffectClassesTest, ARandomChoicePicksEachOfItsChildrenAboutAThirdOfTheTime)
{
    auto manager = world_.load(file_of(R"E(<effect name="r"><effect_randomizer>
        <trail time="1"/><bogus/><chock_wave/><link/><halo image="spark"/></effect_randomizer></effect>)E"));
    EffectClasses::EffectProducer& random = producer(*manager, "r");
    std::srand(7);
    std::array<int, 3> picked{};  // trail, wave, halo
    constexpr int kStarts = 3000;
    for (int i = 0; i < kStarts; ++i) {
        EffectInstance* instance = random.create_instance(&origin_, 0.0f);
        ASSERT_NE(instance, nullptr);
        if (dynamic_cast<EffectClasses::MotionTrailEffect::Instance*>(instance)) ++picked[0];
        if (dynamic_cast<EffectClasses::EmptyInstance*>(instance)) ++picked[1];
        if (dynamic_cast<EffectClasses::HaloEffect::Instance*>(instance)) ++picked[2];
        instance->destroy();
    }
    EXPECT_EQ(picked[0] + picked[1] + picked[2], kStarts);
    for (int count : picked) EXPECT_NEAR(count, kStarts / 3, kStarts / 3 / 10);
    EXPECT_EQ(static_cast<int>(world_.waves()), picked[1]);
}

TEST_F(EffectClassesTest, AGroupOfAShockWaveAndASoundAddsOneRingPlaysTheSoundAndLivesAsLongAsIt)
{
    world_.sound_backend.fake.set_file("data\\effects\\boom.wav", {44100, 2 * 44100, 0});
    auto manager = world_.load(file_of(R"E(<effect name="g"><chock_wave/><sound3d file="boom.wav"/></effect>)E"));
    world_.set_time(10.0f);
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("g"), &origin_, 0.0f));
    EXPECT_EQ(world_.waves(), 1u);
    EXPECT_TRUE(corvane_test::eventually([&] { return world_.sound_backend.fake.count("PlaySound") == 1; }));
    const auto& live = EffectWorld::state(*manager).live;
    ASSERT_EQ(live.size(), 1u);

    world_.set_time(12.0f);
    manager->update();
    EXPECT_EQ(live.size(), 1u);
    world_.set_time(12.01f);
    manager->update();
    EXPECT_TRUE(live.empty());
    EXPECT_EQ(world_.waves(), 1u);
}

TEST_F(EffectClassesTest, ASoundLoadsItsSampleWithTheDefinitionsAndTakesItsSettings)
{
    auto manager = world_.load(file_of(R"E(<effect name="s"><sound3d file="hit.wav" range_min="250" priority="300"
        volume="0.2" frequency="x"><sound3d_param volume="0.8" frequency="22050"/><other volume="0.1"/></sound3d></effect>)E"));
    EXPECT_EQ(world_.sound_backend.fake.count("Sample_Load"), 1);
    auto& sound = dynamic_cast<EffectClasses::SoundEffect3D&>(producer(*manager, "s"));
    EXPECT_EQ(sound.settings().sample, "data\\effects\\hit.wav");
    ASSERT_EQ(sound.pool().made(), 1u);

    const EffectTransform at{{4, 5, 6}, {}, {}};
    auto* started = dynamic_cast<EffectClasses::SoundEffect3D::Instance*>(sound.create_instance(&at, 0.0f));
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(sound.pool().made(), 1u);
    SoundInstance& played = *started->sound();
    EXPECT_TRUE(played.is_3d());
    EXPECT_FLOAT_EQ(played.min_distance(), 250.0f);
    EXPECT_FLOAT_EQ(played.max_distance(), 1e9f);
    EXPECT_EQ(played.priority(), 300u);
    EXPECT_EQ(played.loop_mode(), FSOUND_LOOP_OFF);
    EXPECT_EQ(played.frequency(), 22050u);
    EXPECT_FLOAT_EQ(played.volume(), 0.8f);
    EXPECT_TRUE(corvane_test::eventually([&] { return world_.sound_backend.fake.count("PlaySound") == 1; }));
    started->destroy();
}

TEST_F(EffectClassesTest, TwoSimultaneousSoundsMakeTwoInstancesWhichTheNextTwoStartsReuse)
{
    auto manager = world_.load(file_of(R"E(<effect name="s"><sound3d file="hit.wav"/></effect>)E"));
    auto& sound = dynamic_cast<EffectClasses::SoundEffect3D&>(producer(*manager, "s"));
    const int id = manager->find_effect("s");
    const auto& live = EffectWorld::state(*manager).live;
    world_.set_time(1.0f);
    ASSERT_TRUE(manager->spawn_effect(id, &origin_, 0.0f));
    ASSERT_TRUE(manager->spawn_effect(id, &origin_, 0.0f));
    ASSERT_EQ(live.size(), 2u);
    EXPECT_NE(live[0], live[1]);
    EXPECT_EQ(sound.pool().made(), 2u);
    const std::set<EffectInstance*> first(live.begin(), live.end());

    world_.set_time(2.5f);  // the one-second sample has ended
    manager->update();
    ASSERT_TRUE(live.empty());
    ASSERT_TRUE(manager->spawn_effect(id, &origin_, 0.0f));
    ASSERT_TRUE(manager->spawn_effect(id, &origin_, 0.0f));
    EXPECT_EQ(std::set<EffectInstance*>(live.begin(), live.end()), first);
    EXPECT_EQ(sound.pool().made(), 2u);
    // Both instances share the sample loaded with the definitions.
    EXPECT_EQ(world_.sound_backend.fake.count("Sample_Load"), 1);
}

// Streaks are left out: the engine's trail keeps its points in a list.
TEST_F(EffectClassesTest, RestartingFinishedHalosGroupsAndChoicesAllocatesNothing)
{
    auto manager = world_.load(file_of(R"E(<effect name="g"><halo image="spark" time="1">
        <halo_keyframe time="0" opacity="1" position="(0,1,0)"/><halo_keyframe time="1" opacity="0"/></halo>
        <effect_randomizer><empty_effect/></effect_randomizer><empty_effect/></effect>)E"));
    const int id = manager->find_effect("g");
    const EffectTransform at{{1, 2, 3}, {}, {0, 1, 0}};
    auto frame = [&](float time, int starts) {
        world_.set_time(time);
        for (int i = 0; i < starts; ++i) ASSERT_TRUE(manager->spawn_effect(id, &at, 0.0f));
        manager->update();
        manager->render(world_.device);
    };
    // Warm-up: the peak of three at once, then all of them end.
    frame(0.0f, 3);
    frame(0.5f, 0);
    frame(2.0f, 0);
    ASSERT_TRUE(EffectWorld::state(*manager).live.empty());
    // The recording device's own lists are not the effects' concern.
    world_.device.indexed_draws.reserve(64);
    world_.device.batches.reserve(64);

    allocations = 0;
    counting = true;
    frame(3.0f, 3);
    frame(3.5f, 0);
    frame(5.0f, 0);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(EffectWorld::state(*manager).live.empty());
}

// A halo producer has instances ready from its load, and a burst far beyond
// them adds chunks as large as all instances so far, never one per halo.
TEST_F(EffectClassesTest, HalosStartReadyFromTheLoadAndABurstGrowsTheirPoolInDoublingChunks)
{
    using EffectClasses::HaloEffect;
    auto manager = world_.load(file_of(R"E(<effect name="h"><halo image="spark" time="1"/></effect>
        <effect name="w"><halo image="spark" time="1"/></effect>)E"));
    const int id = manager->find_effect("h");
    const auto& live = EffectWorld::state(*manager).live;
    const EffectTransform at{{1, 2, 3}, {}, {0, 1, 0}};
    // The manager's own list of live effects grows first, with other halos.
    world_.set_time(0.0f);
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(manager->spawn_effect(manager->find_effect("w"), &at, 0.0f));
    world_.set_time(2.0f);
    manager->update();
    ASSERT_TRUE(live.empty());

    const auto starts = [&](std::size_t count) {
        allocations = 0;
        counting = true;
        for (std::size_t i = 0; i < count; ++i) manager->spawn_effect(id, &at, 0.0f);
        counting = false;
        return allocations.load();
    };
    EXPECT_EQ(starts(HaloEffect::kReadyInstances), 0);
    // 64 -> 1088 instances: the pool doubles five times, each a chunk and a longer free list.
    static_assert(HaloEffect::kReadyInstances == 64);
    EXPECT_LE(starts(1024), 2 * 5);
    ASSERT_EQ(live.size(), 1088u);
    EXPECT_EQ(std::set<EffectInstance*>(live.begin(), live.end()).size(), 1088u);
    manager->update();
    EXPECT_EQ(live.size(), 1088u);

    // Once they end, as many start again without allocating.
    world_.set_time(4.0f);
    manager->update();
    ASSERT_TRUE(live.empty());
    EXPECT_EQ(starts(1088), 0);
    EXPECT_EQ(live.size(), 1088u);
}

struct StreakCase {
    const char* what;
    const char* trail;
    EffectTransform transform;
    std::vector<qrn::Vector3> points;
    std::uint32_t first_colour;
    std::uint32_t last_colour;
};

TEST_F(EffectClassesTest, AStreakRunsAlongTheDirectionFromStartOverLengthFadingToTheFadeColour)
{
    const std::vector<StreakCase> cases = {
        {"start 10, length 20 up", R"E(start="10" length="20" color="ff0000" fade_color="12345678")E",
         {{0, 0, 0}, {}, {0, 1, 0}},
         {{0, 10, 0}, {0, 30, 0}},
         0xFFFF0000,
         0xFF345678},
        {"a direction of length 2 doubles both", R"E(start="10" length="20" color="ff0000" fade_color="00ff00")E",
         {{1, 1, 1}, {}, {2, 0, 0}},
         {{21, 1, 1}, {61, 1, 1}},
         0xFFFF0000,
         0xFF00FF00},
        {"without fade_color both ends take the colour", R"E(length="5" color="ff0000")E",
         {{0, 0, 0}, {}, {0, 0, 1}},
         {{0, 0, 0}, {0, 0, 5}},
         0xFFFF0000,
         0xFFFF0000},
        {"the default colour", R"E(length="5")E", {{0, 0, 0}, {}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 5}}, 0xFF404040,
         0xFF404040},
    };
    for (const StreakCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto manager = world_.load(file_of(std::string(R"E(<effect name="t"><trail size="7" )E") + c.trail +
                                           "/></effect>"));
        auto* streak = dynamic_cast<EffectClasses::MotionTrailEffect::Instance*>(
            producer(*manager, "t").create_instance(&c.transform, 0.0f));
        ASSERT_NE(streak, nullptr);
        const auto& points = streak->trail().points();
        ASSERT_EQ(points.size(), c.points.size());
        auto point = points.begin();
        for (const qrn::Vector3& expected : c.points) {
            EXPECT_EQ(point->position, expected);
            EXPECT_FLOAT_EQ(point->width, 7.0f);
            ++point;
        }
        EXPECT_EQ(points.front().colour, c.first_colour);
        EXPECT_EQ(points.back().colour, c.last_colour);
        streak->destroy();
        EXPECT_TRUE(streak->trail().points().empty());
    }
}

TEST_F(EffectClassesTest, AStreakLivesForItsTimeOfGameTimeAndDrawsOnlyWhileAlive)
{
    auto manager = world_.load(file_of(R"E(<effect name="t"><trail time="0.5" length="20"/></effect>)E"));
    world_.set_time(3.0f);
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("t"), &origin_, 0.0f));
    const EffectTransform up{{}, {}, {0, 1, 0}};
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("t"), &up, 0.0f));
    manager->update();
    manager->render(world_.device);
    EXPECT_EQ(world_.device.draws.size(), 1u) << "the streak without direction has a single point";
    world_.set_time(3.5f);
    manager->update();
    EXPECT_EQ(EffectWorld::state(*manager).live.size(), 2u);
    world_.set_time(3.51f);
    manager->update();
    EXPECT_TRUE(EffectWorld::state(*manager).live.empty());
}

}  // namespace
