// The weapon pool with recording weapons: slots handed out and recycled, the
// update and render passes, the size limit, the shared model cache and what
// the pool destroys with itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/InGame/Object/weapons/Weapon.h"
#include "Source/InGame/Object/weapons/WeaponPool.h"
#include "engine/scene/application_clock.h"
#include "engine/scene/motion_trail.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/object3d.h"
#include "tests/fakes/GameWorld/TestWorld.h"
#include "tests/fakes/Landscape/FakeObjectManager.h"
#include "tests/fakes/effects/FakeEffects.h"
#include "tests/render/recording_device.h"
#include "tests/support/allocation_counter.h"

namespace {

using ::testing::ElementsAre;

// A weapon that writes "<operation> <name>" lines to a shared log. It ends
// itself in init when asked, or in the update pass numbered end_after.
class RecordingWeapon : public Weapon {
public:
    RecordingWeapon(std::vector<std::string>& log, char name, bool end_in_init = false)
        : log_(log), name_(name), end_in_init_(end_in_init)
    {
    }
    ~RecordingWeapon() override { note("destroy"); }
    void init() override
    {
        note("init");
        if (end_in_init_) alive = false;
    }
    void update() override
    {
        note("update");
        if (on_update) on_update();
    }
    void render(qrn::RenderDevice&) override { note("render"); }

    std::function<void()> on_update;

private:
    void note(const char* operation) { log_.push_back(std::string(operation) + " " + name_); }
    std::vector<std::string>& log_;
    char name_;
    bool end_in_init_;
};

static_assert(fits_weapon_slot<RecordingWeapon>);

class WeaponPoolTest : public ::testing::Test {
protected:
    WeaponPoolTest()
    {
        test_world::install_object_manager(world_.playfield(), std::make_unique<ObjectManager>(nullptr));
        objects().factories[class_id::LODObject3D] = [] { return new qrn::Object3D; };
    }

    ObjectManager::State& objects() { return fake(*world_.playfield().object_manager()); }

    // Makes a weapon the way every creator does.
    RecordingWeapon* create(char name, bool end_in_init = false)
    {
        auto* weapon = new (*pool_) RecordingWeapon(log_, name, end_in_init);
        weapon->set_shooter(7);
        weapon->world = &world_;
        weapon->init();
        weapons_[name] = weapon;
        return weapon;
    }

    qrn::EngineContext context_{""};
    GameWorld world_;
    // Before the pool: the weapons it destroys with itself still write to it.
    std::vector<std::string> log_;
    std::unique_ptr<WeaponPool> pool_ = std::make_unique<WeaponPool>(&world_);
    std::map<char, RecordingWeapon*> weapons_;
};

// One scenario as steps: "+a" makes weapon a, "-a" ends it (it goes in the
// next pass), "u" runs an update pass, "=d:a" checks that d took the slot a
// had, "#3" checks the slot count.
struct SlotCase {
    const char* what;
    std::vector<std::string> steps;
};

const SlotCase kSlotCases[] = {
    {"the first allocation of an empty pool takes a new slot", {"#0", "+a", "#1"}},
    {"N weapons alive at once hold exactly N slots and free none until the pool goes",
     {"+a", "+b", "+c", "#3", "-a", "-b", "-c", "u", "#3", "+d", "+e", "+f", "#3", "+g", "#4"}},
    // The pass visits c before a, so a is freed last and reused first.
    {"freed slots are reused last-freed first", {"+a", "+b", "+c", "-a", "-c", "u", "+d", "=d:a", "+e", "=e:c", "#3"}},
    {"a slot freed in one pass and another in the next: the later one first",
     {"+a", "+b", "-b", "u", "-a", "u", "+c", "=c:a", "+d", "=d:b", "+e", "#3"}},
};

TEST_F(WeaponPoolTest, HandsOutAndRecyclesSlots)
{
    for (const SlotCase& c : kSlotCases) {
        SCOPED_TRACE(c.what);
        pool_ = std::make_unique<WeaponPool>(&world_);
        weapons_.clear();
        std::map<char, void*> addresses;
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            switch (step[0]) {
            case '+': addresses[step[1]] = create(step[1]); break;
            case '-': weapons_.at(step[1])->alive = false; break;
            case 'u': pool_->update(); break;
            case '=': EXPECT_EQ(addresses.at(step[1]), addresses.at(step[3])); break;
            case '#': EXPECT_EQ(pool_->slot_count(), std::stoul(step.substr(1))); break;
            default: FAIL() << "bad step";
            }
        }
    }
}

TEST_F(WeaponPoolTest, RequestsUpToTheObjectLimitSucceedAndLargerOnesThrowAllocatingNothing)
{
    EXPECT_NE(pool_->allocate(WeaponPool::kObjectLimit), nullptr);
    EXPECT_NE(pool_->allocate(1), nullptr);
    try {
        pool_->allocate(WeaponPool::kObjectLimit + 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "sizeof(Weapon class) is larger then the largest defined !!!");
    }
    EXPECT_EQ(pool_->slot_count(), 2u);
    // Storage is aligned for every weapon class.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pool_->allocate(8)) % weapon_slot_alignment, 0u);
    // The pool has no objects in these slots to destroy: free them before it goes.
    for (int slot = 0; slot < 3; ++slot) pool_->release(slot);
}

// Slots are made in chunks: those of a first fire fight come with the pool,
// and a pool grown far beyond allocates only when a chunk as large as all
// slots so far runs out (and its slot list doubles), never once per slot.
TEST_F(WeaponPoolTest, SlotsComeReadyWithThePoolAndGrowInDoublingChunks)
{
    std::vector<void*> storage;
    storage.reserve(2048);
    const auto take = [&](int count) {
        corvane_test::allocations = 0;
        corvane_test::counting_allocations = true;
        for (int i = 0; i < count; ++i) storage.push_back(pool_->allocate(WeaponPool::kObjectLimit));
        corvane_test::counting_allocations = false;
        return corvane_test::allocations;
    };
    EXPECT_EQ(take(64), 0);
    // 64 -> 1088 slots: the slots double five times, each a chunk and a longer slot list.
    EXPECT_LE(take(1024), 2 * 5);
    ASSERT_EQ(pool_->slot_count(), 1088u);

    // Every slot is its own aligned room of the object limit.
    std::vector<std::uintptr_t> sorted;
    for (void* room : storage) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(room) % weapon_slot_alignment, 0u);
        std::memset(room, 0xCD, WeaponPool::kObjectLimit);
        sorted.push_back(reinterpret_cast<std::uintptr_t>(room));
    }
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i] - sorted[i - 1], WeaponPool::kObjectLimit);

    // Given back and taken again, slots are reused without allocating.
    for (int slot = 0; slot < 1088; ++slot) pool_->release(slot);
    storage.clear();
    EXPECT_EQ(take(1088), 0);
    EXPECT_EQ(pool_->slot_count(), 1088u);
    for (int slot = 0; slot < 1088; ++slot) pool_->release(slot);
}

TEST_F(WeaponPoolTest, AWeaponEndedByItsInitIsUpdatedOnceInTheNextPassThenDestroyed)
{
    create('a');
    create('b', true);
    log_.clear();
    pool_->update();
    EXPECT_THAT(log_, ElementsAre("update b", "destroy b", "update a"));
    log_.clear();
    pool_->update();
    EXPECT_THAT(log_, ElementsAre("update a"));
}

TEST_F(WeaponPoolTest, AWeaponMadeInAPassIsUpdatedInThatPassOnlyWhenItTakesAFreedSlotBelow)
{
    RecordingWeapon* a = create('a');
    create('b');
    RecordingWeapon* c = create('c');
    a->alive = false;
    pool_->update();  // frees slot 0
    log_.clear();
    // While c (slot 2) updates, d takes the freed slot 0 and e a new slot 3.
    c->on_update = [&] {
        create('d');
        create('e');
        c->on_update = nullptr;
    };
    pool_->update();
    EXPECT_THAT(log_, ElementsAre("update c", "init d", "init e", "update b", "update d"));
    log_.clear();
    pool_->update();
    EXPECT_THAT(log_, ElementsAre("update e", "update c", "update b", "update d"));
}

TEST_F(WeaponPoolTest, RenderDrawsTheWeaponsLastSlotFirstThenExpiresAndDrawsTheRings)
{
    create('a');
    create('b');
    qrn::testing::RecordingDevice device;
    pool_->render(device);
    EXPECT_THAT(log_, ElementsAre("init a", "init b", "render b", "render a"));
    ASSERT_NE(pool_->shock_wave(), nullptr);
    EXPECT_THAT(TestAccess::state(*pool_->shock_wave()).log.names(), ElementsAre("expire_waves", "render"));
}

TEST_F(WeaponPoolTest, ModelsAreSharedPerFolderAndNameAndUnregisteredWithThePool)
{
    qrn::Object3D* tracer = pool_->get_model("graphics\\weapons", "tracer");
    ASSERT_NE(tracer, nullptr);
    EXPECT_EQ(pool_->get_model("graphics\\weapons", "tracer"), tracer);
    qrn::Object3D* other = pool_->get_model("graphics\\other", "tracer");
    EXPECT_NE(other, tracer);
    EXPECT_NE(pool_->get_model("graphics\\weapons", "Tracer"), tracer);
    const auto made = objects().log.named("create_object");
    ASSERT_EQ(made.size(), 3u);
    EXPECT_THAT(made[0].args, ElementsAre("graphics\\weapons", "tracer", std::to_string(class_id::LODObject3D), "true",
                                          "true"));

    // A model the object manager cannot make is an error and is not cached: the next call asks again.
    objects().factories.clear();
    EXPECT_THROW(pool_->get_model("graphics\\weapons", "missing"), std::runtime_error);
    EXPECT_THROW(pool_->get_model("graphics\\weapons", "missing"), std::runtime_error);
    EXPECT_EQ(objects().log.count("create_object"), 5u);

    pool_.reset();
    EXPECT_EQ(objects().log.count("unregister_object"), 3u);
    EXPECT_TRUE(objects().created.empty());
}

TEST_F(WeaponPoolTest, ThePoolDestroysEveryWeaponStillInASlot)
{
    create('a');
    RecordingWeapon* c = create('c');
    c->alive = false;
    pool_->update();
    // b takes c's slot and ends in its init: no update pass has seen it yet.
    create('b', true);
    log_.clear();
    pool_.reset();
    EXPECT_THAT(log_, ElementsAre("destroy a", "destroy b"));
}

TEST_F(WeaponPoolTest, AThrowingConstructorGivesItsSlotBack)
{
    struct Failing : Weapon {
        Failing() { throw std::runtime_error("no"); }
    };
    void* first = create('a');
    weapons_['a']->alive = false;
    pool_->update();
    EXPECT_THROW(new (*pool_) Failing, std::runtime_error);
    EXPECT_EQ(create('b'), first);
    EXPECT_EQ(pool_->slot_count(), 1u);
}

}  // namespace

TEST_F(WeaponPoolTest, TrailsAreLentAgainWithTheLookOfNewOnesOnceTheirHoldersLetThemGo)
{
    qrn::MotionTrail* first = nullptr;
    {
        WeaponPool::PooledTrail a = WeaponPool::take_trail(pool_.get(), 1.0f);
        WeaponPool::PooledTrail b = WeaponPool::take_trail(pool_.get(), 1.0f);
        EXPECT_NE(a.get(), b.get());
        EXPECT_EQ(pool_->trail_count(), 2u);
        first = a.get();
        a->width = 15.0f;
        a->lifetime = 0.5f;
        a->colour = 0x11223344;
        a->set_position({1, 2, 3});
        a->set_position({4, 5, 6});
        b.reset();
    }
    // a went back last, so it is lent first, with its points and look gone; then b.
    WeaponPool::PooledTrail again_a = WeaponPool::take_trail(pool_.get(), 1.0f);
    WeaponPool::PooledTrail again_b = WeaponPool::take_trail(pool_.get(), 1.0f);
    EXPECT_EQ(again_a.get(), first);
    EXPECT_NE(again_b.get(), first);
    EXPECT_EQ(pool_->trail_count(), 2u);
    EXPECT_TRUE(again_a->points().empty());
    EXPECT_EQ(again_a->width, qrn::MotionTrail::kDefaultWidth);
    EXPECT_EQ(again_a->lifetime, qrn::MotionTrail::kDefaultLifetime);
    EXPECT_EQ(again_a->colour, qrn::MotionTrail::kDefaultColour);
    // A third one at once is new.
    WeaponPool::PooledTrail third = WeaponPool::take_trail(pool_.get(), 1.0f);
    EXPECT_EQ(pool_->trail_count(), 3u);
}

// A trail is lent with room for the points its holder keeps, so drawing it
// frame after frame never moves its points to new storage.
struct TrailRoomCase {
    const char* what;
    bool pooled;
    float first_loan;  // seconds of a loan given back before the measured one; 0 for none
    float seconds;
};

const TrailRoomCase kTrailRoomCases[] = {
    {"a trail of the holder's own", false, 0.0f, 1.0f},
    {"a new trail of the pool", true, 0.0f, 1.0f},
    {"a spare trail first lent for a shorter time", true, 0.2f, 1.0f},
    {"a short loan", true, 0.0f, 0.2f},
};

TEST_F(WeaponPoolTest, ALentTrailDrawnEveryFrameKeepsItsPointsWhereTheyAre)
{
    qrn::ClockReading clock;
    qrn::ApplicationClock::install(&clock);
    qrn::testing::RecordingDevice device;
    for (const TrailRoomCase& c : kTrailRoomCases) {
        SCOPED_TRACE(c.what);
        pool_ = std::make_unique<WeaponPool>(&world_);
        WeaponPool* pool = c.pooled ? pool_.get() : nullptr;
        if (c.first_loan > 0.0f) WeaponPool::take_trail(pool, c.first_loan)->set_position({0, 0, 1});
        WeaponPool::PooledTrail trail = WeaponPool::take_trail(pool, c.seconds);
        trail->lifetime = c.seconds;
        // Three lifetimes of frames at the pool's frame rate, a new place each frame.
        const int frames = static_cast<int>(3.0f * c.seconds * WeaponPool::kTrailFramesPerSecond);
        trail->set_position({0, 0, 0});
        const qrn::MotionTrail::Point* storage = trail->points().data();
        std::size_t longest = 0;
        for (int frame = 1; frame <= frames; ++frame) {
            clock.seconds = static_cast<float>(frame) / WeaponPool::kTrailFramesPerSecond;
            trail->set_position({static_cast<float>(frame), 0, 0});
            longest = std::max(longest, trail->points().size());
            trail->render(device);
            ASSERT_EQ(trail->points().data(), storage) << "frame " << frame;
        }
        // The trail filled up to its lifetime's points and then lost old ones.
        EXPECT_GE(longest, static_cast<std::size_t>(c.seconds * WeaponPool::kTrailFramesPerSecond));
        EXPECT_GT(trail->points().front().time, 1.5f * c.seconds);
    }
    qrn::ApplicationClock::install(nullptr);
}

TEST_F(WeaponPoolTest, ATrailLentByTurnsToShortAndLongLivedHoldersKeepsItsStorage)
{
    WeaponPool::PooledTrail long_lived = WeaponPool::take_trail(pool_.get(), 1.0f);
    qrn::MotionTrail* shared = nullptr;
    const qrn::MotionTrail::Point* storage = nullptr;
    {
        WeaponPool::PooledTrail short_lived = WeaponPool::take_trail(pool_.get(), 0.2f);
        short_lived->set_position({0, 0, 0});
        shared = short_lived.get();
        storage = short_lived->points().data();
    }
    WeaponPool::PooledTrail next = WeaponPool::take_trail(pool_.get(), 1.0f);
    ASSERT_EQ(next.get(), shared);
    next->set_position({0, 0, 0});
    EXPECT_EQ(next->points().data(), storage);
}
