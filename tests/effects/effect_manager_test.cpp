// The effect manager over definition files written by the tests: id
// assignment, starting effects by id, the shapes the reader builds from the
// elements, linked files (plain, enciphered, circular, outside the folder),
// "lod" stages, the refused files and the per-frame update and render.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Source/InGame/Object/effects/EffectReader.h"
#include "Source/InGame/Object/effects/HaloEffect.h"
#include "effect_world.h"

namespace {

using EffectClasses::EffectCombiner;
using EffectClasses::EffectProducer;
using effect_test::EffectWorld;
using effect_test::file_of;
using ::testing::ElementsAre;

// The shape of a producer tree: "halo:<blend>", "wave", "sound", "trail",
// "empty", "group(...)", "random(...)".
std::string describe(const EffectProducer* producer)
{
    using namespace EffectClasses;
    if (producer == nullptr) return "none";
    auto list = [](const Producers& children) {
        std::string text;
        for (const auto& child : children) text += (text.empty() ? "" : ",") + describe(child.get());
        return text;
    };
    if (auto* halo = dynamic_cast<const HaloEffect*>(producer)) return "halo:" + std::to_string(halo->blend_mode());
    if (dynamic_cast<const ChockWaveEffect*>(producer)) return "wave";
    if (dynamic_cast<const SoundEffect3D*>(producer)) return "sound";
    if (dynamic_cast<const MotionTrailEffect*>(producer)) return "trail";
    if (dynamic_cast<const EmptyEffect*>(producer)) return "empty";
    if (auto* group = dynamic_cast<const EffectCombiner*>(producer)) return "group(" + list(group->children()) + ")";
    if (auto* random = dynamic_cast<const EffectRandomizer*>(producer))
        return "random(" + list(random->children()) + ")";
    return "unknown";
}

class EffectManagerTest : public ::testing::Test {
protected:
    EffectManagerTest() { fake_effects::state(world_.textures).available = {"spark", "smoke"}; }

    // The shape of the named effect.
    std::string shape(EffectManager& manager, const std::string& name)
    {
        const int id = manager.find_effect(name);
        if (id < 0) return "undefined";
        return describe(EffectWorld::state(manager).producers.at(static_cast<std::size_t>(id)).get());
    }

    EffectWorld world_;
};

// ---- ids and starts ----

struct IdCase {
    const char* what;
    const char* effects;
    std::vector<std::pair<const char*, int>> ids;
    std::size_t table_size;
};

TEST_F(EffectManagerTest, FreeNamesTakeIdsFromSixInByteOrderAndFixedNamesTheirSlotsWhereverTheyStand)
{
    const std::vector<IdCase> cases = {
        {"no fixed name",
         R"E(<effect name="bang"><empty_effect/></effect><effect name="mid"><empty_effect/></effect>
             <effect name="Zap"><empty_effect/></effect>)E",
         {{"Zap", 6}, {"bang", 7}, {"mid", 8}, {"landscape_ricochet", -1}, {"car_gib", -1}},
         9},
        {"fixed names anywhere in the file",
         R"E(<effect name="car_gib"><empty_effect/></effect><effect name="aaa"><empty_effect/></effect>
             <effect name="object_rocket"><empty_effect/></effect><effect name="landscape_ricochet"><empty_effect/></effect>)E",
         {{"car_gib", 5}, {"landscape_ricochet", 0}, {"object_rocket", 4}, {"aaa", 6}, {"car_ricochet", -1}},
         7},
        {"a definition yielding nothing gets no id",
         R"E(<effect name="a"><bogus/></effect><effect name="b"><empty_effect/></effect>)E", {{"a", -1}, {"b", 6}}, 7},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto manager = world_.load(file_of(c.effects));
        for (const auto& [name, id] : c.ids) EXPECT_EQ(manager->find_effect(name), id) << name;
        EXPECT_EQ(EffectWorld::state(*manager).producers.size(), c.table_size);
    }
}

struct SpawnCase {
    const char* what;
    int id;  // kNamed: the id of `name`
    const char* name;
    bool started;
    std::size_t live_added;
    std::size_t waves_added;
};
constexpr int kNamed = -100;
constexpr int kTableSize = -200;

const SpawnCase kSpawns[] = {
    {"fixed slot 0, empty", 0, "", false, 0, 0},
    {"fixed slot 3, empty", 3, "", false, 0, 0},
    {"fixed slot 5, empty", 5, "", false, 0, 0},
    {"negative id", -1, "", false, 0, 0},
    {"id of the table size", kTableSize, "", false, 0, 0},
    {"a halo", kNamed, "bang", true, 1, 0},
    {"a shock wave", kNamed, "Zap", true, 0, 1},
    {"an empty effect", kNamed, "quiet", true, 0, 0},
    {"a group of empties and a wave", kNamed, "inert", true, 0, 1},
    {"a random choice without children", kNamed, "nothing", false, 0, 0},
};

TEST_F(EffectManagerTest, SpawnStartsKnownEffectsAndRefusesEmptyOrUnknownIdsLeavingEverythingAsItWas)
{
    auto manager = world_.load(file_of(R"E(<effect name="bang"><halo image="spark"/></effect>
                                          <effect name="Zap"><chock_wave time="0.5" size="200"/></effect>
                                          <effect name="quiet"><empty_effect/></effect>
                                          <effect name="inert"><empty_effect/><chock_wave/></effect>
                                          <effect name="nothing"><effect_randomizer/></effect>)E"));
    const auto& live = EffectWorld::state(*manager).live;
    const EffectTransform at{{1, 2, 3}, {}, {0, 1, 0}};
    for (const SpawnCase& c : kSpawns) {
        SCOPED_TRACE(c.what);
        const int id = c.id == kNamed      ? manager->find_effect(c.name)
                       : c.id == kTableSize ? static_cast<int>(EffectWorld::state(*manager).producers.size())
                                            : c.id;
        const std::size_t live_before = live.size();
        const std::size_t waves_before = world_.waves();
        EXPECT_EQ(manager->spawn_effect(id, &at, 0.0f), c.started);
        EXPECT_EQ(live.size() - live_before, c.live_added);
        EXPECT_EQ(world_.waves() - waves_before, c.waves_added);
    }
    const auto waves = fake_effects::state(world_.rings).log.named("add_wave");
    ASSERT_EQ(waves.size(), 2u);
    EXPECT_THAT(waves[0].args, ElementsAre("(1, 2, 3)", "200", "0.5"));
}

// ---- the reader ----

struct ShapeCase {
    const char* what;
    const char* effects;  // the effect "e" and whatever else the file holds
    const char* shape;
};

const ShapeCase kShapes[] = {
    {"one halo child is that halo", R"E(<effect name="e"><halo image="spark"/></effect>)E", "halo:2"},
    {"two children make a group", R"E(<effect name="e"><halo image="spark"/><chock_wave/></effect>)E",
     "group(halo:2,wave)"},
    {"one effect_group of two is a group of those two",
     R"E(<effect name="e"><effect_group><halo image="spark"/><chock_wave/></effect_group></effect>)E",
     "group(halo:2,wave)"},
    {"an effect_group of one is that child", R"E(<effect name="e"><effect_group><trail/></effect_group></effect>)E",
     "trail"},
    {"children yielding nothing are left out",
     R"E(<effect name="e"><unknown/><halo image="spark"/><link/><lod/></effect>)E", "halo:2"},
    {"a random choice keeps only children that yield",
     R"E(<effect name="e"><effect_randomizer><halo image="spark"/><bogus/><empty_effect/></effect_randomizer></effect>)E",
     "random(halo:2,empty)"},
    {"blend normal is 0", R"E(<effect name="e"><halo image="spark" blend="normal"/></effect>)E", "halo:0"},
    {"blend premultiplied is 1", R"E(<effect name="e"><halo image="spark" blend="premultiplied"/></effect>)E",
     "halo:1"},
    {"blend add_no_alpha is 3", R"E(<effect name="e"><halo image="spark" blend="add_no_alpha"/></effect>)E", "halo:3"},
    {"blend Normal in another case counts as add", R"E(<effect name="e"><halo image="spark" blend="Normal"/></effect>)E",
     "halo:2"},
    {"the first definition of a name wins",
     R"E(<effect name="e"><trail/></effect><effect name="e"><halo image="spark"/></effect>)E", "trail"},
    {"a name whose first definition yielded nothing is defined by a later one",
     R"E(<effect name="e"><bogus/></effect><effect name="e"><chock_wave/></effect>)E", "wave"},
    {"an effect without children stays undefined", R"E(<effect name="e"/>)E", "undefined"},
    {"a lod takes the first stage holding the effect level (2)",
     R"E(<effect name="e"><lod><stage levels="0,1"><trail/></stage><stage><chock_wave/></stage>
        <stage levels="1, 2"><halo image="spark"/><empty_effect/></stage><stage levels="2"><trail/></stage></lod></effect>)E",
     "group(halo:2,empty)"},
    {"a lod without a matching stage yields nothing",
     R"E(<effect name="e"><lod><stage levels="0,1"><trail/></stage></lod></effect>)E", "undefined"},
    {"a sound3d is a 3D sound", R"E(<effect name="e"><sound3d file="boom.wav"/></effect>)E", "sound"},
};

TEST_F(EffectManagerTest, TheReaderBuildsTheShapeOfEachDefinition)
{
    world_.context.effect_level = 2;
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.what);
        auto manager = world_.load(file_of(c.effects));
        EXPECT_EQ(shape(*manager, "e"), c.shape);
    }
}

TEST_F(EffectManagerTest, LevelListsAreReadNumberByNumberUpToTheFirstItemThatIsNotNumberAndComma)
{
    struct Case {
        const char* levels;
        int level;
        bool contained;
    };
    const Case cases[] = {
        {"1,2,3", 3, true}, {"1, 2", 1, true}, {"1, 2", 2, true},    {"1 ,2", 1, true},  {"1 ,2", 2, false},
        {"", 0, false},     {"2", 2, true},    {"x,2", 2, false},     {"0,1", 2, false}, {"  4,5", 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.levels + "\" level " + std::to_string(c.level));
        EXPECT_EQ(EffectClasses::EffectReader::levels_contain(c.levels, c.level), c.contained);
    }
}

TEST_F(EffectManagerTest, LinkedFilesArePlainFirstThenEncipheredAndMayBeLinkedSideBySide)
{
    world_.write("data\\effects\\plain.xml", R"E(<effect_group><halo image="spark"/><chock_wave/></effect_group>)E");
    world_.write("data\\effects\\x.xml.enc", corvane_test::encipher(R"E(<halo image="smoke" blend="normal"/>)E"));
    world_.write("data\\effects\\both.xml", R"E(<trail/>)E");
    world_.write("data\\effects\\both.xml.enc", corvane_test::encipher(R"E(<halo image="spark"/>)E"));
    world_.write("data\\effects\\root_effect.xml", R"E(<effect name="inner"><trail/></effect>)E");
    auto manager = world_.load(file_of(R"E(<effect name="plain"><link file="plain.xml"/></effect>
        <effect name="enc"><link file="x.xml"/></effect>
        <effect name="both"><link file="both.xml"/></effect>
        <effect name="twice"><effect_group><link file="x.xml"/><link file="x.xml"/></effect_group></effect>
        <effect name="root"><link file="root_effect.xml"/></effect>)E"));
    EXPECT_EQ(shape(*manager, "plain"), "group(halo:2,wave)");
    EXPECT_EQ(shape(*manager, "enc"), "halo:0");
    EXPECT_EQ(shape(*manager, "both"), "trail");
    EXPECT_EQ(shape(*manager, "twice"), "group(halo:0,halo:0)");
    EXPECT_EQ(shape(*manager, "root"), "undefined");
    EXPECT_EQ(manager->find_effect("inner"), -1);
}

TEST_F(EffectManagerTest, TheMainFileMayBeEnciphered)
{
    auto manager = world_.load(file_of(R"E(<effect name="e"><chock_wave/></effect>)E"), true);
    EXPECT_EQ(shape(*manager, "e"), "wave");
}

// A chain of `levels` nested effect groups around a halo.
std::string nested_groups(int levels)
{
    std::string open;
    std::string close;
    for (int i = 0; i < levels; ++i) {
        open += "<effect_group>";
        close += "</effect_group>";
    }
    return file_of(R"E(<effect name="deep">)E" + open + R"E(<halo image="spark"/>)E" + close + "</effect>");
}

TEST_F(EffectManagerTest, NestingUpToThirtyTwoLevelsLoads)
{
    // The effect element's own children are the first level.
    auto manager = world_.load(nested_groups(31));
    EXPECT_EQ(manager->find_effect("deep"), 6);
}

struct RefusedCase {
    const char* what;
    std::string text;
    const char* error;  // the whole message, or its start when `prefix`
    bool prefix = false;
};

TEST_F(EffectManagerTest, BrokenFilesFailWithAClearErrorAndAssignNoIds)
{
    world_.write("data\\effects\\a.xml", R"E(<effect_group><link file="b.xml"/><trail/></effect_group>)E");
    world_.write("data\\effects\\b.xml", R"E(<effect_randomizer><link file="a.xml"/></effect_randomizer>)E");
    world_.write("data\\effects\\self.xml", R"E(<link file="self.xml"/>)E");
    world_.write("data\\effects\\broken.xml", R"E(<halo image="spark")E");
    const std::vector<RefusedCase> cases = {
        {"an effect without a name", file_of("<effect><trail/></effect>"), "you got to name your effect"},
        {"a halo without an image", file_of(R"E(<effect name="e"><halo/></effect>)E"),
         "You must have an image for your halo"},
        {"a sound without a file", file_of(R"E(<effect name="e"><sound3d/></effect>)E"), "sound3d must have file"},
        {"a file linking itself through another", file_of(R"E(<effect name="e"><link file="a.xml"/></effect>)E"),
         "Can not make circular recursive links on effects"},
        {"a file linking itself", file_of(R"E(<effect name="e"><link file="self.xml"/></effect>)E"),
         "Can not make circular recursive links on effects"},
        {"a missing linked file", file_of(R"E(<effect name="e"><link file="x.xml"/></effect>)E"),
         "Linked effect file not found: data\\effects\\x.xml.enc"},
        {"a link leading up", file_of(R"E(<effect name="e"><link file="..\x.xml"/></effect>)E"),
         "Linked effect file outside the effects folder: ..\\x.xml"},
        {"a link inside leading up", file_of(R"E(<effect name="e"><link file="sub\..\..\x.xml"/></effect>)E"),
         "Linked effect file outside the effects folder: sub\\..\\..\\x.xml"},
        {"a link from the root", file_of(R"E(<effect name="e"><link file="\x.xml"/></effect>)E"),
         "Linked effect file outside the effects folder: \\x.xml"},
        {"a link with a drive", file_of(R"E(<effect name="e"><link file="c:x.xml"/></effect>)E"),
         "Linked effect file outside the effects folder: c:x.xml"},
        {"a sound file leading up", file_of(R"E(<effect name="e"><sound3d file="..\..\x.wav"/></effect>)E"),
         "Sound file outside the effects folder: ..\\..\\x.wav"},
        {"a halo image from the root", file_of(R"E(<effect name="e"><halo image="/etc/x"/></effect>)E"),
         "Halo image outside the texture folders: /etc/x"},
        {"33 nested levels", nested_groups(32),
         "data\\effects\\game_effects.xml: effects nest deeper than 32 levels"},
        {"a broken linked file", file_of(R"E(<effect name="e"><link file="broken.xml"/></effect>)E"), "broken.xml",
         true},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EffectManager manager(&world_.world);
        qrn::Archive archive = corvane_test::fixed_archive("data\\effects\\game_effects.xml", c.text);
        try {
            manager.load(archive, false);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            if (c.prefix)
                EXPECT_THAT(error.what(), ::testing::StartsWith(c.error));
            else
                EXPECT_STREQ(error.what(), c.error);
        }
        EXPECT_EQ(manager.find_effect("e"), -1);
        EXPECT_EQ(EffectWorld::state(manager).producers.size(), 6u);
    }
}

TEST_F(EffectManagerTest, ALinkedFileNestedTooDeeplyIsNamedInTheError)
{
    std::string deep = R"E(<halo image="spark"/>)E";
    for (int i = 0; i < 40; ++i) deep = "<effect_group>" + deep + "</effect_group>";
    world_.write("data\\effects\\deep.xml", deep);
    EXPECT_THROW(
        {
            try {
                world_.load(file_of(R"E(<effect name="e"><link file="deep.xml"/></effect>)E"));
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "data\\effects\\deep.xml: effects nest deeper than 32 levels");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(EffectManagerTest, ASecondLoadAddsNewNamesAndKeepsTheEffectsOfTheFirst)
{
    auto manager = world_.load(file_of(R"E(<effect name="b"><trail/></effect>)E"));
    EffectClasses::EffectProducer* first = EffectWorld::state(*manager).producers.at(6).get();
    qrn::Archive second = corvane_test::fixed_archive(
        "more.xml", file_of(R"E(<effect name="b"><chock_wave/></effect><effect name="a"><chock_wave/></effect>)E"));
    manager->load(second, false);
    EXPECT_EQ(manager->find_effect("b"), 6);
    EXPECT_EQ(EffectWorld::state(*manager).producers.at(6).get(), first);
    EXPECT_EQ(shape(*manager, "a"), "wave");
    EXPECT_EQ(manager->find_effect("a"), 7);
}

// ---- update and render ----

TEST_F(EffectManagerTest, UpdateEndsFinishedEffectsInTheSamePassAndUpdatesTheOneMovedIntoTheGap)
{
    auto manager = world_.load(file_of(R"E(<effect name="short"><trail time="1"/></effect>
                                          <effect name="long"><trail time="5"/></effect>)E"));
    const EffectTransform at{};
    world_.set_time(10.0f);
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("short"), &at, 0.0f));
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("long"), &at, 0.0f));
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("short"), &at, 0.0f));
    const auto& live = EffectWorld::state(*manager).live;
    ASSERT_EQ(live.size(), 3u);
    EffectClasses::EffectInstance* long_one = live[1];

    world_.set_time(11.5f);
    manager->update();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0], long_one);

    world_.set_time(15.5f);
    manager->update();
    EXPECT_TRUE(live.empty());
}

TEST_F(EffectManagerTest, AnInvisibleManagerDrawsNothingButItsEffectsStillExpire)
{
    auto manager = world_.load(file_of(R"E(<effect name="glow"><halo image="spark" time="1"/></effect>)E"));
    const EffectTransform at{};
    world_.set_time(0.0f);
    ASSERT_TRUE(manager->spawn_effect(manager->find_effect("glow"), &at, 0.0f));
    manager->update();
    manager->render(world_.device);
    EXPECT_EQ(world_.device.indexed_draws.size(), 1u);

    manager->set_visible(false);
    world_.device.indexed_draws.clear();
    manager->update();
    manager->render(world_.device);
    EXPECT_TRUE(world_.device.indexed_draws.empty());

    world_.set_time(1.5f);
    manager->update();
    EXPECT_TRUE(EffectWorld::state(*manager).live.empty());
}

}  // namespace
