#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/InGame/Core/Messages.h"
#include "engine/scene/object3d.h"
#include "platform/win32/debug_output.h"
#include "tests/fakes/InGame/FakeMessageRouter.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/projectiles/projectile_support.h"

namespace {

using namespace projectile_test;

// ---- ammunition ----

std::string counts(const AmmoBox& box)
{
    std::string out;
    for (int i = 0; i < box.type_count(); ++i) {
        if (i > 0) out += ' ';
        out += std::to_string(box.count(i));
    }
    return out;
}

struct AmmoCase {
    const char* behaviour;
    friend void PrintTo(const AmmoCase& c, std::ostream* os) { *os << c.behaviour; }
    std::string ammo;                   // the projectile's ammo elements (types "a" and "b")
    std::vector<std::uint32_t> maxima;  // of a and b
    std::vector<std::uint32_t> start;   // counts of a and b
    std::vector<std::string> steps;     // "fire", "set <type> <units>", "add <type> <amount>"
    std::vector<std::string> expected;  // per step: "<fired> <counts> left <shots>"
};

const AmmoCase kAmmoCases[] = {
    {"required 2 with 5 units allows 2 shots, then refuses",
     "<ammo type=\"a\" required=\"2\"/>",
     {10, 10},
     {5, 0},
     {"fire", "fire", "fire"},
     {"1 3 0 left 1", "1 1 0 left 0", "0 1 0 left 0"}},
    {"required -1 gives a unit per shot up to the maximum and never limits",
     "<ammo type=\"a\" required=\"-1\"/>",
     {6, 0},
     {4, 0},
     {"fire", "fire", "fire"},
     {"1 5 0 left -1", "1 6 0 left -1", "1 6 0 left -1"}},
    {"required 0 or absent sets no limit and takes nothing",
     "<ammo type=\"a\" required=\"0\"/><ammo type=\"b\"/>",
     {5, 5},
     {0, 0},
     {"fire"},
     {"1 0 0 left -1"}},
    {"two types allow the smaller of their shot counts",
     "<ammo type=\"a\" required=\"1\"/><ammo type=\"b\" required=\"3\"/>",
     {10, 10},
     {5, 7},
     {"fire", "fire"},
     {"1 4 4 left 1", "1 3 1 left 0"}},
    {"set_ammo above the maximum stores the maximum; a maximum of 0 keeps 0",
     "<ammo type=\"a\" required=\"1\"/>",
     {8, 0},
     {0, 0},
     {"set 0 20", "set 1 5", "set 5 5", "set -1 5"},
     {"8 0 left 8", "8 0 left 8", "8 0 left 8", "8 0 left 8"}},
    {"add_ammo never goes below 0 nor above the maximum",
     "<ammo type=\"a\" required=\"1\"/>",
     {8, 8},
     {4, 0},
     {"add 0 -10", "add 0 3", "add 0 100", "add 7 1"},
     {"0 0 left 0", "3 0 left 3", "8 0 left 8", "8 0 left 8"}},
};

class Ammunition : public ::testing::TestWithParam<AmmoCase> {};

TEST_P(Ammunition, CountsAndShots)
{
    const AmmoCase& c = GetParam();
    Map map;
    map.load("<w><ammo_type name=\"a\"/><ammo_type name=\"b\"/><projectile name=\"gun\">" + c.ammo +
             "<on_fire><test_mark id=\"f\"/></on_fire><on_click><test_mark id=\"c\"/></on_click></projectile></w>");
    ProjectileProducer* producer = map.manager.create_producer("gun", 0x0101);
    ASSERT_NE(producer, nullptr);
    AmmoBox* box = map.manager.create_ammo_box();
    ASSERT_EQ(box->type_count(), 2);
    for (int i = 0; i < 2; ++i) {
        box->set_max(i, c.maxima[static_cast<std::size_t>(i)]);
        box->set_ammo(i, c.start[static_cast<std::size_t>(i)]);
    }
    const ProjectileShot shot;
    std::vector<std::string> got;
    for (const std::string& step : c.steps) {
        std::istringstream words(step);
        std::string verb;
        int type = 0;
        long amount = 0;
        words >> verb >> type >> amount;
        std::string line;
        if (verb == "fire") line = std::to_string(producer->fire(&shot, box) ? 1 : 0) + " ";
        if (verb == "set") box->set_ammo(type, static_cast<std::uint32_t>(amount));
        if (verb == "add") box->add_ammo(type, static_cast<std::int32_t>(amount));
        got.push_back(line + counts(*box) + " left " + std::to_string(producer->shots_left(box)));
    }
    EXPECT_EQ(got, c.expected);
    AmmoBox::destroy(box);
    map.manager.release_producer(producer);
}

INSTANTIATE_TEST_SUITE_P(Boxes, Ammunition, ::testing::ValuesIn(kAmmoCases));

TEST(Ammunition, AFullBoxCountsShotsWithTheMaxima)
{
    Map map;
    map.load("<w><ammo_type name=\"a\"/><projectile name=\"gun\"><ammo type=\"a\" required=\"3\"/></projectile></w>");
    ProjectileProducer* producer = map.manager.create_producer("gun", 1);
    AmmoBox* box = map.manager.create_ammo_box();
    box->set_max(0, 10);
    EXPECT_EQ(producer->full_box_shots(box), 3);
    EXPECT_EQ(producer->shots_left(box), 0);
    EXPECT_EQ(box->type_name(0), "a");
    EXPECT_EQ(box->type_index("a"), 0);
    EXPECT_EQ(box->type_index("z"), -1);
    EXPECT_EQ(box->type_name(1), "");
    AmmoBox::destroy(box);
    AmmoBox::destroy(nullptr);
    map.manager.release_producer(producer);
}

// ---- producers ----

struct ProducerCase {
    const char* behaviour;
    friend void PrintTo(const ProducerCase& c, std::ostream* os) { *os << c.behaviour; }
    std::string ammo;              // the projectile's ammo elements
    std::int32_t units;            // in the box (type "a", maximum 10)
    bool with_box;
    int shots;                     // fire calls
    std::vector<bool> results;
    std::vector<std::string> ran;  // "<list>#<shot number>@<type index>"
    std::uint32_t left_after;      // units after the shots
};

const ProducerCase kProducerCases[] = {
    {"an empty box runs only on_click, answers false and still counts the shot",
     "<ammo type=\"a\" required=\"1\"/>",
     0,
     true,
     2,
     {false, false},
     {"c#1@1", "c#2@1"},
     0},
    {"without a box on_click never runs and nothing is taken",
     "<ammo type=\"a\" required=\"1\"/>",
     0,
     false,
     2,
     {true, true},
     {"f#1@1", "g#1@1", "f#2@1", "g#2@1"},
     0},
    {"a type without ammo elements fires without touching the box",
     "",
     3,
     true,
     1,
     {true},
     {"f#1@1", "g#1@1"},
     3},
    {"the shot after a refused one carries the advanced number",
     "<ammo type=\"a\" required=\"2\"/>",
     3,
     true,
     3,
     {true, false, false},
     {"f#1@1", "g#1@1", "c#2@1", "c#3@1"},
     1},
};

class Producers : public ::testing::TestWithParam<ProducerCase> {};

TEST_P(Producers, FireAsTheBoxAllows)
{
    const ProducerCase& c = GetParam();
    Map map;
    map.load("<w><ammo_type name=\"a\"/><projectile name=\"other\"/><projectile name=\"gun\">" + c.ammo +
             "<on_fire><test_mark id=\"f\"/><test_mark id=\"g\"/></on_fire><on_click><test_mark id=\"c\"/>"
             "</on_click></projectile></w>");
    ProjectileProducer* producer = map.manager.create_producer("gun", 7);
    AmmoBox* box = map.manager.create_ammo_box();
    box->set_max(0, 10);
    box->set_ammo(0, static_cast<std::uint32_t>(c.units));
    const ProjectileShot shot;
    std::vector<bool> results;
    for (int i = 0; i < c.shots; ++i) results.push_back(producer->fire(&shot, c.with_box ? box : nullptr));
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(produced(), c.ran);
    EXPECT_EQ(box->count(0), c.left_after);
    AmmoBox::destroy(box);
    map.manager.release_producer(producer);
}

INSTANTIATE_TEST_SUITE_P(Shots, Producers, ::testing::ValuesIn(kProducerCases));

TEST(Producers, TracerShotsAreTheMultiplesOfTheRate)
{
    const std::pair<std::uint32_t, const char*> cases[] = {{3, "3 6 9"}, {1, "1 2 3 4 5 6 7 8 9"}, {0, ""}};
    for (const auto& [rate, expected] : cases) {
        std::string tracers;
        for (std::uint32_t shot = 1; shot <= 9; ++shot)
            if (ProjectileClasses::is_tracer_shot(rate, shot)) {
                if (!tracers.empty()) tracers += ' ';
                tracers += std::to_string(shot);
            }
        EXPECT_EQ(tracers, expected) << "rate " << rate;
    }
}

// ---- the manager ----

// Captures the debug output while it lives.
struct DebugCapture {
    DebugCapture()
    {
        win32::testing::set_debug_output_sink([this](std::string_view text) { lines.emplace_back(text); });
    }
    ~DebugCapture() { win32::testing::set_debug_output_sink({}); }
    std::vector<std::string> lines;
};

TEST(Manager, ReleasingANullProducerDoesNothingAndTwiceRaisesTheText)
{
    Map map;
    map.load("<w><projectile name=\"gun\"/></w>");
    EXPECT_EQ(map.manager.create_producer("nothing", 1), nullptr);
    map.manager.release_producer(nullptr);
    ProjectileProducer* producer = map.manager.create_producer("gun", 1);
    map.manager.release_producer(producer);
    try {
        map.manager.release_producer(producer);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Cannot release mamagers not created or already released");
    }
}

TEST(Manager, TheLoggedReleaseNeverThrows)
{
    Map map;
    map.load("<w><projectile name=\"gun\"/></w>");
    ProjectileProducer* producer = map.manager.create_producer("gun", 1);
    map.manager.release_producer_logged(producer);
    DebugCapture capture;
    EXPECT_NO_THROW(map.manager.release_producer_logged(producer));
    EXPECT_EQ(capture.lines, (std::vector<std::string>{"Cannot release mamagers not created or already released\n"}));
}

TEST(Manager, DestroyedWithUnreleasedProducersDeletesThemWithALogLineEach)
{
    DebugCapture capture;
    {
        Map map;
        map.load("<w><projectile name=\"gun\"/></w>");
        map.manager.create_producer("gun", 1);
        map.manager.create_producer("gun", 2);
    }
    EXPECT_EQ(capture.lines.size(), 2u);
}

// A live object that logs its calls and dies when told.
class Shell : public ProjectileManager::ManagedObject {
public:
    Shell(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    bool dies = false;
    std::function<void()> on_update;
    void render(qrn::RenderDevice&) override { log_.push_back(name_ + ".render"); }
    void update() override
    {
        log_.push_back(name_ + ".update");
        if (on_update) on_update();
    }
    bool alive() override { return !dies; }
    void remove() override { log_.push_back(name_ + ".remove"); }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<std::string>& log_;
};

std::string names(const ProjectileManager& manager)
{
    std::string out;
    for (auto* object : manager.live_objects()) out += static_cast<Shell*>(object)->name();
    return out;
}

TEST(Manager, ADeadObjectIsReplacedByTheLastWhichIsUpdatedInTheSamePass)
{
    Map map;
    std::vector<std::string> log;
    Shell a("A", log), b("B", log), c("C", log);
    a.dies = true;
    for (Shell* shell : {&a, &b, &c}) map.manager.add_object(shell);
    map.manager.update();
    EXPECT_EQ(log, (std::vector<std::string>{"A.update", "A.remove", "C.update", "B.update"}));
    EXPECT_EQ(names(map.manager), "CB");
}

TEST(Manager, AnObjectLaunchedDuringTheUpdateIsUpdatedInTheSamePass)
{
    Map map;
    std::vector<std::string> log;
    Shell a("A", log), d("D", log);
    bool launched = false;
    a.on_update = [&] {
        if (launched) return;
        launched = true;
        map.manager.add_object(&d);
    };
    map.manager.add_object(&a);
    map.manager.update();
    EXPECT_EQ(log, (std::vector<std::string>{"A.update", "D.update"}));
}

TEST(Manager, KillAllRemovesEveryObjectAndEmptiesTheList)
{
    Map map;
    std::vector<std::string> log;
    Shell a("A", log), b("B", log);
    map.manager.add_object(&a);
    map.manager.add_object(&b);
    map.manager.kill_all();
    EXPECT_EQ(log, (std::vector<std::string>{"A.remove", "B.remove"}));
    EXPECT_TRUE(map.manager.live_objects().empty());
}

// ---- the hit report ----

TEST(HitReport, AHitOnATargetKindReportsTheOwnerAndTheProjectileIndexPlusThree)
{
    const std::pair<std::int32_t, std::size_t> cases[] = {{1, 1}, {2, 1}, {4, 1}, {3, 0}, {-1, 0}};
    for (const auto& [kind, messages] : cases) {
        Map map;
        map.load("<w><projectile name=\"a\"/><projectile name=\"b\"/><projectile name=\"laser\"><on_fire>"
                 "<test_hit damage=\"12.5\"/></on_fire></projectile></w>");
        test_world::state(map.world).game_time = 4.0f;
        ObjectManager& objects = *map.world.playfield().object_manager();
        qrn::Object3D chassis;
        fake(objects).ray_fraction = 0.5f;
        fake(objects).ray_object = &chassis;
        if (kind >= 0) fake(objects).kinds[&chassis] = kind;
        fake(objects).owners[&chassis] = 0x0305;
        ProjectileProducer* producer = map.manager.create_producer("laser", 0x0101);
        ProjectileShot shot;
        shot.direction = {0, 0, 1};
        producer->fire(&shot, nullptr);
        map.manager.release_producer(producer);
        const auto& sent = fake(map.router).sent;
        ASSERT_EQ(sent.size(), messages) << "kind " << kind;
        if (messages == 0) continue;
        const auto* hit = dynamic_cast<const RangedHitMessage*>(sent[0].get());
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->shooter, 0x0101);
        EXPECT_EQ(hit->target, 0x0305);
        EXPECT_EQ(hit->hit_kind, 2 + 3);
        EXPECT_FLOAT_EQ(hit->damage, 12.5f);
        EXPECT_FLOAT_EQ(hit->time, 4.0f);
    }
}

}  // namespace
