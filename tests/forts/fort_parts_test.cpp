#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tests/forts/fort_access.h"
#include "tests/forts/fort_field.h"

namespace {

using fort_test::FortField;
using fort_test::Part;

void expect_near(const qrn::Vector3& actual, const qrn::Vector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

bool created_now(FortField& f, const qrn::Object3D* object)
{
    const auto& created = f.field.objects().created;
    return std::find(created.begin(), created.end(), object) != created.end();
}

// A fort with a turret and a part that both explode into "boom"; the part has a wreck.
struct Stronghold {
    FortField f;
    std::unique_ptr<Fort> fort;
    explicit Stronghold(qrn::Object3D* parent = nullptr)
    {
        f.turret("w", fort_test::turret_properties());
        f.part_model("wall");
        f.part_model("wall_dead");
        f.fort("fort1", {Part{"cannon_a", "w 50 8000 120 boom x", "0 0 100"},
                         Part{"hitbox_a", "<hitbox><file>wall</file><life>30</life><projectile>boom</projectile>"
                                          "<dead_file>wall_dead</dead_file></hitbox>",
                              "300 0 0"}});
        f.index();
        qrn::Matrix at;
        at.set_translation({1000.0f, 0.0f, -1000.0f});
        fort = f.load("fort1", at, f.clan("Military Clan"), parent);
    }
    FortCannon& cannon() { return *fort_test::parts(*fort).cannons.at(0); }
    FortHitBox& box() { return *fort_test::parts(*fort).hit_boxes.at(0); }
};

// What the rule book does when a fort part's health is gone.
void kill(Target& part)
{
    part.dead = true;
    part.set_health(0.0f);
    part.die();
}

TEST(FortPlacement, PartsStandOnTheGroundUnderTheFortsOriginTurnedByTheFort)
{
    FortField f;
    f.turret("w", fort_test::turret_properties());
    f.part_model("wall");
    // The file's z is up: the part stands 30 above the ground, 10 along x and 20 along the file's y.
    f.fort("fort1", {Part{"hitbox_a", "wall 10", "10 20 30"}, Part{"cannon_a", "w", "10 20 30"},
                     Part{"rock_a", "rock"}});
    f.index();
    // Sloping ground: only the height under the fort's origin counts.
    f.field.terrain().height = [](float x, float z) { return 0.1f * x - 0.05f * z; };
    qrn::Matrix at;
    at.set_rotation(0.0f, std::numbers::pi_v<float> / 2.0f, 0.0f);
    at.set_translation({1000.0f, 77.0f, -2000.0f});
    auto fort = f.load("fort1", at);
    auto& parts = fort_test::parts(*fort);
    ASSERT_EQ(parts.hit_boxes.size(), 1u);
    ASSERT_EQ(parts.cannons.size(), 1u);

    // (10, 20, 30) of the file is (10, 30, -20) in the world's axes, turned a quarter about y.
    const qrn::Vector3 expected{980.0f, 100.0f + 100.0f + 30.0f, -2010.0f};
    const qrn::Matrix& model = fort_test::state(*parts.hit_boxes[0]).model->world_matrix();
    expect_near(model.translation(), expected, "part");
    expect_near(model.row(0), {0.0f, 0.0f, -1.0f}, "part's first axis");
    expect_near(model.row(2), {0.0f, 1.0f, 0.0f}, "the file's up axis stays up");
    expect_near(fort_test::state(*parts.cannons[0]).root->world_matrix().translation(), expected, "turret");
    // Scenery on the terrain becomes a static instance of the object manager.
    const auto added = f.field.objects().log.named("add_collision_object");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].args, (std::vector<std::string>{"graphics\\outposts", "rock"}));
}

TEST(FortPlacement, WithAParentNodePartsHangBelowItAtTheirFilePlaces)
{
    qrn::Object3D parent;
    parent.set_position({5000.0f, 0.0f, 0.0f});
    parent.update_transforms();
    FortField f;
    f.turret("w", fort_test::turret_properties());
    f.part_model("wall");
    f.part_model("rock");
    f.fort("fort1", {Part{"hitbox_a", "wall 10", "10 20 30"}, Part{"cannon_a", "w", "1 2 3"}, Part{"rock_a", "rock"}});
    f.index();
    {
        auto fort = f.load("fort1", qrn::Matrix::identity(), nullptr, &parent);
        auto& parts = fort_test::parts(*fort);
        qrn::Object3D* model = fort_test::state(*parts.hit_boxes.at(0)).model;
        EXPECT_EQ(model->parent(), &parent);
        expect_near(model->position(), {10.0f, 20.0f, 30.0f}, "part");
        auto& cannon = fort_test::state(*parts.cannons.at(0));
        EXPECT_EQ(cannon.root->parent(), &parent);
        EXPECT_EQ(cannon.node->parent(), cannon.root.get());
        expect_near(cannon.root->position(), {1.0f, 2.0f, 3.0f}, "turret");
        EXPECT_EQ(f.created("graphics\\outposts"), (std::vector<std::string>{"wall", "rock"}));
        EXPECT_EQ(f.field.objects().log.count("add_cannon_object"), 2u);
        EXPECT_EQ(f.field.objects().log.count("add_collision_object"), 0u);
    }
    EXPECT_EQ(f.field.objects().log.count("remove_cannon_object"), 2u);
}

TEST(FortParts, HitsOnATurretOrAPartNameThePartAsOwnerWithHitKindOne)
{
    Stronghold s;
    auto& objects = s.f.field.objects();
    auto& cannon = fort_test::state(s.cannon());
    for (const qrn::Object3D* model : {static_cast<const qrn::Object3D*>(cannon.tower->base_model()),
                                       static_cast<const qrn::Object3D*>(cannon.tower->barrel_model())}) {
        EXPECT_EQ(objects.kinds.at(model), 1);
        EXPECT_EQ(objects.owners.at(model), s.cannon().handle());
    }
    EXPECT_EQ(objects.kinds.at(fort_test::state(s.box()).model), 1);
    EXPECT_EQ(objects.owners.at(fort_test::state(s.box()).model), s.box().handle());
    EXPECT_EQ(s.f.field.object_manager().object_from_handle(s.box().handle()), &s.box());
    EXPECT_EQ(s.f.field.object_manager().object_from_handle(s.cannon().handle()), &s.cannon());
}

TEST(FortParts, ADestroyedPartFiresItsDeathOnceShowsItsWreckAndGoesAtTheNextUpdate)
{
    Stronghold s;
    FortHitBox& box = s.box();
    auto& state = fort_test::state(box);
    qrn::Object3D* intact = state.model;
    qrn::Object3D* wreck = state.dead_model;
    const ProjectileProducer* death = state.death_producer;
    const ObjectHandle handle = box.handle();
    ASSERT_NE(death, nullptr);
    EXPECT_FALSE(dynamic_cast<qrn::Renderable&>(*wreck).is_visible());

    box.add_health(-10.0f);
    EXPECT_FLOAT_EQ(box.health, 20.0f);
    s.fort->update();
    EXPECT_EQ(fort_test::parts(*s.fort).hit_boxes.size(), 1u);

    // Health gone but no death decided yet: the part stays.
    box.set_health(0.0f);
    s.fort->update();
    ASSERT_EQ(fort_test::parts(*s.fort).hit_boxes.size(), 1u);

    kill(box);
    const auto shots = fort_test::shots_of(death);
    ASSERT_EQ(shots.size(), 1u);
    expect_near(shots[0].position, intact->world_matrix().translation(), "death shot");
    expect_near(shots[0].direction, {0.0f, 1.0f, 0.0f}, "death shot direction");
    expect_near(shots[0].velocity, {}, "death shot velocity");
    EXPECT_EQ(shots[0].target, kNoObject);
    EXPECT_TRUE(dynamic_cast<qrn::Renderable&>(*wreck).is_visible());

    s.fort->update();
    EXPECT_TRUE(fort_test::parts(*s.fort).hit_boxes.empty());
    EXPECT_FALSE(created_now(s.f, intact));
    EXPECT_TRUE(created_now(s.f, wreck));
    EXPECT_TRUE(dynamic_cast<qrn::Renderable&>(*wreck).is_visible());
    EXPECT_EQ(s.f.field.object_manager().object_from_handle(handle), nullptr);
    EXPECT_EQ(fort_test::refused_releases(s.f.field.projectiles), 0u);
}

TEST(FortParts, ADestroyedTurretFiresFromItsNodeAndItsModelsGoWithIt)
{
    Stronghold s;
    auto& state = fort_test::state(s.cannon());
    const qrn::Object3D* base = state.tower->base_model();
    const qrn::Object3D* barrel = state.tower->barrel_model();
    const ProjectileProducer* death = state.death_producer;
    const qrn::Vector3 node = state.node->world_matrix().translation();
    s.f.set_time(5.0f);

    kill(s.cannon());
    const auto shots = fort_test::shots_of(death);
    ASSERT_EQ(shots.size(), 1u);
    expect_near(shots[0].position, node, "death shot");
    expect_near(shots[0].direction, {0.0f, 1.0f, 0.0f}, "death shot direction");

    s.fort->update();
    EXPECT_TRUE(fort_test::parts(*s.fort).cannons.empty());
    EXPECT_FALSE(created_now(s.f, base));
    EXPECT_FALSE(created_now(s.f, barrel));
    // A dead turret neither searches nor shoots.
    EXPECT_EQ(s.f.field.objects().log.count("find_enemy_in_cone"), 0u);
}

TEST(FortParts, TheTurretAfterADeletedOneIsUpdatedInTheSameStep)
{
    FortField f;
    f.turret("w", fort_test::turret_properties());
    f.fort("fort1", {Part{"cannon_a", "w 10"}, Part{"cannon_b", "w 10"}});
    f.index();
    auto fort = f.load("fort1");
    auto& cannons = fort_test::parts(*fort).cannons;
    ASSERT_EQ(cannons.size(), 2u);
    FortCannon* second = cannons[1].get();
    kill(*cannons[0]);
    f.set_time(2.0f);
    fort->update();
    ASSERT_EQ(cannons.size(), 1u);
    EXPECT_EQ(cannons[0].get(), second);
    EXPECT_EQ(f.field.objects().log.count("find_enemy_in_cone"), 1u);
}

TEST(FortParts, DestroyingAFortWhoseProducersAreGoneThrowsNothing)
{
    Stronghold s;
    fort_test::forget_producers(s.f.field.projectiles);
    EXPECT_NO_THROW(s.fort.reset());
    // The tower's gun and both death producers were refused, quietly.
    EXPECT_EQ(fort_test::refused_releases(s.f.field.projectiles), 3u);
}

}  // namespace
