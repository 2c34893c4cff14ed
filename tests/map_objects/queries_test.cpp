// The object manager's queries over a small field: target cones and spheres,
// area boxes, rays over created objects and static instances, lines of sight
// and the proximity query.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Source/InGame/Core/Clan.h"
#include "Source/Physics/Collision/contact_list.h"
#include "engine/scene/camera.h"
#include "tests/map_objects/map_support.h"

namespace {

using map_test::Field;

// ---- targets ----

struct TargetCase {
    const char* what;
    std::vector<qrn::Vector3> targets;
    bool cone;  // cone query, else radius query
    qrn::Vector3 at;
    qrn::Vector3 axis;  // first row of the searcher's orientation (cone)
    float cosine;       // cone
    float reach;        // range of the cone, radius of the sphere
    int maximum;
    std::vector<int> expected;  // indices into targets, in answer order
    int aim_point = -1;         // index of a target that is an aiming point
};

class TargetQueries : public ::testing::TestWithParam<TargetCase> {};

TEST_P(TargetQueries, AnswerTheAcceptedTargetsInTableOrderCutAtTheMaximum)
{
    const TargetCase& c = GetParam();
    Field field;
    std::vector<ObjectHandle> handles;
    for (std::size_t i = 0; i < c.targets.size(); ++i)
        handles.push_back(field.driver_at(c.targets[i], 1.0f, static_cast<int>(i) == c.aim_point).handle());
    qrn::Matrix orientation;
    orientation.set_row(0, c.axis);
    std::vector<ObjectHandle> out(8, -1);
    const int found = c.cone ? field.manager().find_target_in_cone(c.at, orientation, c.cosine, c.reach, c.maximum,
                                                                   out.data())
                             : field.manager().find_targets_in_radius(c.at.x, c.at.y, c.at.z, c.reach, c.maximum,
                                                                      out.data());
    std::vector<ObjectHandle> expected;
    for (const int i : c.expected) expected.push_back(handles[static_cast<std::size_t>(i)]);
    EXPECT_EQ(std::vector<ObjectHandle>(out.begin(), out.begin() + found), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetQueries,
    ::testing::Values(
        // Straight above: the horizontal direction is (1, 0), so the score is the axis's x.
        TargetCase{"above_scores_the_first_element", {{0, 50, 0}}, true, {}, {0.5f, 0, 0.866f}, 0.4f, 100, 8, {0}},
        TargetCase{"above_below_the_threshold", {{0, 50, 0}}, true, {}, {0.5f, 0, 0.866f}, 0.6f, 100, 8, {}},
        TargetCase{"exactly_at_the_cosine_is_rejected", {{3, 0, 4}}, true, {}, {1, 0, 0}, 0.6f, 100, 8, {}},
        TargetCase{"just_inside_the_cosine", {{3, 0, 4}}, true, {}, {1, 0, 0}, 0.59f, 100, 8, {0}},
        TargetCase{"exactly_at_the_range_is_rejected", {{10, 0, 0}}, true, {}, {1, 0, 0}, 0.0f, 10, 8, {}},
        TargetCase{"behind_is_rejected", {{-10, 0, 0}, {10, 0, 0}}, true, {}, {1, 0, 0}, 0.0f, 100, 8, {1}},
        TargetCase{"cone_cut_at_the_maximum", {{5, 0, 0}, {6, 0, 0}, {7, 0, 0}}, true, {}, {1, 0, 0}, 0.0f, 100, 2,
                   {0, 1}},
        TargetCase{"cone_skips_aiming_points", {{5, 0, 0}, {6, 0, 0}}, true, {}, {1, 0, 0}, 0.0f, 100, 8, {1}, 0},
        TargetCase{"radius_skips_a_target_at_the_centre", {{1, 2, 3}, {1, 2, 6}}, false, {1, 2, 3}, {}, 0, 5, 8, {1}},
        TargetCase{"exactly_at_the_radius_is_rejected", {{0, 5, 0}, {0, 0, 4.9f}}, false, {}, {}, 0, 5, 8, {1}},
        TargetCase{"radius_cut_at_the_maximum", {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false, {}, {}, 0, 5, 1, {0}},
        TargetCase{"radius_skips_aiming_points", {{1, 0, 0}, {2, 0, 0}}, false, {}, {}, 0, 5, 8, {0}, 1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(TargetQueries, TheEnemyConeKeepsOnlyTargetsOfEnemyClansAndSkipsReleasedHandles)
{
    Field field;
    Clan red("red", 1);
    Clan blue("blue", 2);
    FakeDriver& friendly = field.driver_at({5, 0, 0});
    FakeDriver& enemy = field.driver_at({6, 0, 0});
    FakeDriver& clanless = field.driver_at({7, 0, 0});
    FakeDriver& gone = field.driver_at({8, 0, 0});
    friendly.set_clan(&red);
    enemy.set_clan(&blue);
    gone.set_clan(&blue);
    field.manager().release_handle(gone.handle());
    std::vector<ObjectHandle> out(8, -1);
    const int found = field.manager().find_enemy_in_cone(&red, {}, qrn::Matrix(), 0.0f, 100.0f, 8, out.data());
    EXPECT_EQ(std::vector<ObjectHandle>(out.begin(), out.begin() + found),
              (std::vector<ObjectHandle>{enemy.handle(), clanless.handle()}));
}

// ---- area boxes ----

struct AreaCase {
    const char* what;
    qrn::Vector3 point;
    std::vector<std::string> inside;
};

class AreaBoxes : public ::testing::TestWithParam<AreaCase> {};

// Box "a" spans -1..1 about (10, 0, 0) turned a quarter about y; box "b" is
// the unit box at the origin, named twice with different flags.
void add_boxes(ObjectManager::State& s)
{
    AreaBox a;
    a.name = "a";
    a.min = {-1, -1, -2};
    a.max = {1, 1, 2};
    qrn::Matrix place;
    place.set_rotation(0.0f, std::acos(-1.0f) / 2.0f, 0.0f);
    place.set_translation({10, 0, 0});
    a.inverse = place;
    a.inverse.invert();
    a.position = {10, 0, 0};
    s.area_boxes.push_back(a);
    for (const bool flag : {true, false}) {
        AreaBox b;
        b.name = "b";
        b.min = {-1, -1, -1};
        b.max = {1, 1, 1};
        b.position = {flag ? 0.0f : 5.0f, 0, 0};
        b.flag = flag;
        s.area_boxes.push_back(b);
    }
}

TEST_P(AreaBoxes, ContainPointsStrictlyInsideTheirOwnFrame)
{
    Field field;
    add_boxes(field.state());
    const AreaCase& c = GetParam();
    EXPECT_EQ(field.manager().areaboxes_at(c.point.x, c.point.y, c.point.z), c.inside);
}

INSTANTIATE_TEST_SUITE_P(Cases, AreaBoxes,
                         ::testing::Values(AreaCase{"on_a_face_is_outside", {1, 0, 0}, {}},
                                           AreaCase{"just_inside_a_face", {0.999f, 0, 0}, {"b", "b"}},
                                           AreaCase{"turned_box_long_side_along_x", {11.9f, 0, 0}, {"a"}},
                                           AreaCase{"turned_box_short_side_along_z", {10, 0, 1.5f}, {}},
                                           AreaCase{"nowhere", {50, 0, 0}, {}}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(AreaBoxes, FlagAndPositionAnswerForTheFirstBoxOfANameAndDefaultsForUnknownNames)
{
    Field field;
    add_boxes(field.state());
    EXPECT_TRUE(field.manager().areabox_flag("b"));
    EXPECT_EQ(field.manager().areabox_position("b"), qrn::Vector3(0, 0, 0));
    EXPECT_EQ(field.manager().areabox_position("a"), qrn::Vector3(10, 0, 0));
    EXPECT_FALSE(field.manager().areabox_flag("B"));
    EXPECT_EQ(field.manager().areabox_position("bb"), qrn::Vector3(0, 0, 0));
}

// ---- rays ----

TEST(RayCast, AnswersTheNearestVisibleHitAmongObjectsAndStaticInstancesAndSkipsPickups)
{
    Field field;
    qrn::Object3D* crate = field.object_at(class_id::CollisionObject3D, {10, 0, 0});
    field.object_at(class_id::PickUp, {4, 0, 0});
    auto* hidden = static_cast<LODObject3D*>(field.object_at(class_id::CollisionObject3D, {3, 0, 0}));
    hidden->set_visible(false);
    CollisionInstance& far_rock = field.instance_at({16, 0, 0});
    field.manager().build_quadtree();

    qrn::Object3D* hit_object = nullptr;
    RayHit hit;
    // The crate's near face is at x = 9 on a ray of length 20.
    EXPECT_FLOAT_EQ(field.manager().ray_cast(&hit_object, &hit, {0, 0, 0}, {1, 0, 0}, 20.0f), 0.45f);
    EXPECT_EQ(hit_object, crate);
    EXPECT_NEAR(hit.point.x, 9.0f, 1e-4f);

    // Nearer than the crate, a static instance answers with its prototype.
    CollisionInstance& near_rock = field.instance_at({6, 0, 0});
    field.manager().build_quadtree();
    EXPECT_FLOAT_EQ(field.manager().ray_cast(&hit_object, nullptr, {0, 0, 0}, {1, 0, 0}, 20.0f), 0.25f);
    EXPECT_EQ(hit_object, near_rock.model->prototype.get());
    // From beyond the crate, the far instance is the nearest.
    EXPECT_FLOAT_EQ(field.manager().ray_cast(&hit_object, nullptr, {12, 0, 0}, {1, 0, 0}, 10.0f), 0.3f);
    EXPECT_EQ(hit_object, far_rock.model->prototype.get());
}

TEST(RayCast, AnswersMinusOneWhenOnlyTheTerrainOrNothingLiesOnTheRay)
{
    Field field;
    field.object_at(class_id::CollisionObject3D, {10, 0, 0});
    field.instance_at({20, 0, 0});
    field.manager().build_quadtree();
    field.terrain().height = [](float, float) { return 100.0f; };
    qrn::Object3D* hit_object = nullptr;
    EXPECT_EQ(field.manager().ray_cast(&hit_object, nullptr, {0, 50, 0}, {0, -1, 0}, 200.0f), -1.0f);
    EXPECT_EQ(field.manager().ray_cast(&hit_object, nullptr, {0, 0, 5}, {1, 0, 0}, 30.0f), -1.0f);
    EXPECT_EQ(hit_object, nullptr);
}

TEST(RayCast, FindsCreatedObjectsWhereTheyAreAtEachCastAndNeverOnesGone)
{
    Field field;
    qrn::Object3D* crate = field.object_at(class_id::CollisionObject3D, {10, 0, 0});
    auto* rigid = static_cast<RigidObject3D*>(field.object_at(class_id::RigidObject3D, {0, 0, 10}));
    rigid->sync_from_body();
    ObjectManager& manager = field.manager();
    qrn::Object3D* hit = nullptr;
    EXPECT_FLOAT_EQ(manager.ray_cast(&hit, nullptr, {0, 0, 0}, {1, 0, 0}, 20.0f), 0.45f);
    EXPECT_EQ(hit, crate);
    EXPECT_FLOAT_EQ(manager.ray_cast(&hit, nullptr, {0, 0, 0}, {0, 0, 1}, 20.0f), 0.45f);
    EXPECT_EQ(hit, rigid);

    // Moved by its transforms, far across the axis the rays run on.
    crate->set_position({10, 0, 300});
    crate->update_transforms();
    EXPECT_EQ(manager.ray_cast(&hit, nullptr, {0, 0, 0}, {1, 0, 0}, 20.0f), -1.0f);
    EXPECT_FLOAT_EQ(manager.ray_cast(&hit, nullptr, {0, 0, 300}, {1, 0, 0}, 20.0f), 0.45f);
    EXPECT_EQ(hit, crate);

    // Moved by its body, across the axis.
    rigid->body()->set_position({500.0, 0.0, 10.0});
    rigid->sync_from_body();
    EXPECT_EQ(manager.ray_cast(&hit, nullptr, {0, 0, 0}, {0, 0, 1}, 20.0f), -1.0f);
    EXPECT_FLOAT_EQ(manager.ray_cast(&hit, nullptr, {500, 0, 0}, {0, 0, 1}, 20.0f), 0.45f);
    EXPECT_EQ(hit, rigid);

    // Made after the casts above, then undone.
    qrn::Object3D* late = field.object_at(class_id::CollisionObject3D, {0, 0, -10});
    EXPECT_FLOAT_EQ(manager.ray_cast(&hit, nullptr, {0, 0, 0}, {0, 0, -1}, 20.0f), 0.45f);
    EXPECT_EQ(hit, late);
    manager.unregister_object(late);
    hit = nullptr;
    EXPECT_EQ(manager.ray_cast(&hit, nullptr, {0, 0, 0}, {0, 0, -1}, 20.0f), -1.0f);
    EXPECT_EQ(hit, nullptr);
}

TEST(RayCast, OfCreatedObjectsHitAtTheSameDistanceTheOneFirstInAddressOrderCounts)
{
    Field field;
    // Two crates in one place: the ray meets both faces at once.
    qrn::Object3D* a = field.object_at(class_id::CollisionObject3D, {10, 0, 0});
    qrn::Object3D* b = field.object_at(class_id::CollisionObject3D, {10, 0, 0});
    qrn::Object3D* hit = nullptr;
    EXPECT_FLOAT_EQ(field.manager().ray_cast(&hit, nullptr, {0, 0, 0}, {1, 0, 0}, 20.0f), 0.45f);
    EXPECT_EQ(hit, std::min(a, b, std::less<>()));
}

// ---- line of sight ----

enum class Blocker { None, Wheel, CarBody, Pickup, FortPart, StaticObject, Hill };

struct SightCase {
    const char* what;
    Blocker blocker;
    bool clear;
};

class LineOfSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(LineOfSight, OnlyTheTerrainCollisionObjectsAndStaticObjectsBlockIt)
{
    Field field;
    const ObjectHandle a = field.driver_at({0, 0, 0}).handle();
    const ObjectHandle b = field.driver_at({30, 0, 0}).handle();
    const qrn::Vector3 middle{15, 0, 0};
    switch (GetParam().blocker) {
    case Blocker::None: break;
    case Blocker::Wheel: field.object_at(class_id::CollisionObject3D, middle, 4); break;
    case Blocker::CarBody: field.object_at(class_id::RigidObject3D, middle, 2); break;
    case Blocker::Pickup: field.object_at(class_id::PickUp, middle); break;
    case Blocker::FortPart: field.object_at(class_id::CollisionObject3D, middle, 1); break;
    case Blocker::StaticObject: field.instance_at(middle); break;
    case Blocker::Hill: field.terrain().height = [](float x, float) { return x > 10 && x < 20 ? 5.0f : -5.0f; }; break;
    }
    if (GetParam().blocker != Blocker::Hill) field.terrain().height = [](float, float) { return -5.0f; };
    field.manager().build_quadtree();
    EXPECT_EQ(field.manager().line_of_sight(a, b), GetParam().clear);
    // An observer's end found once answers alike.
    ObjectManager::SightEnd eye;
    ASSERT_TRUE(field.manager().sight_end(a, eye));
    EXPECT_EQ(field.manager().line_of_sight(eye, b), GetParam().clear);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineOfSight,
                         ::testing::Values(SightCase{"open_field", Blocker::None, true},
                                           SightCase{"car_wheel", Blocker::Wheel, true},
                                           SightCase{"car_body", Blocker::CarBody, true},
                                           SightCase{"pickup", Blocker::Pickup, true},
                                           SightCase{"fort_part", Blocker::FortPart, false},
                                           SightCase{"static_object", Blocker::StaticObject, false},
                                           SightCase{"hill", Blocker::Hill, false}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(LineOfSightEdges, TouchingTargetsSeeEachOtherThroughAWallAndVanishedOnesNever)
{
    Field field;
    FakeDriver& a = field.driver_at({0, 0, 0}, 2.0f);
    const ObjectHandle b = field.driver_at({3, 0, 0}, 1.5f).handle();
    field.object_at(class_id::CollisionObject3D, {1.5f, 0, 0}, 1);
    field.terrain().height = [](float, float) { return -5.0f; };
    EXPECT_TRUE(field.manager().line_of_sight(a.handle(), b));
    ObjectManager::SightEnd eye;
    ASSERT_TRUE(field.manager().sight_end(a.handle(), eye));
    EXPECT_TRUE(field.manager().line_of_sight(eye, b));
    const ObjectHandle stale = a.handle();
    field.manager().release_handle(stale);
    EXPECT_FALSE(field.manager().line_of_sight(stale, b));
    EXPECT_FALSE(field.manager().sight_end(stale, eye));
    EXPECT_FALSE(field.manager().line_of_sight(b, -1));
    ASSERT_TRUE(field.manager().sight_end(b, eye));
    EXPECT_FALSE(field.manager().line_of_sight(eye, -1));
}

// ---- proximity ----

TEST(ProximityQuery, AnswersNearbyObjectsAndEachStraddlingInstanceOnce)
{
    Field field;
    qrn::Object3D* crate = field.object_at(class_id::CollisionObject3D, {0, 0, 0});
    field.object_at(class_id::PickUp, {1, 0, 0});
    field.object_at(class_id::CollisionObject3D, {500, 0, 0});
    // Six instances split the root (0..1000 after the bounds); the one at x = 500 lies across the midline.
    for (const float x : {0.0f, 1000.0f, 100.0f, 900.0f, 200.0f}) field.instance_at({x, 0, x > 500 ? 1000.0f : 0.0f});
    CollisionInstance& straddling = field.instance_at({500, 0, 5});
    field.manager().build_quadtree();
    ASSERT_FALSE(field.state().quadtree->nodes()[0].is_leaf());

    std::vector<qrn::Object3D*> out(16, nullptr);
    const int near_origin = field.manager().proximity_query(0, 0, 0, 3.0f, 16, out.data());
    ASSERT_EQ(near_origin, 2);  // the crate and the instance at the origin, not the pickup
    EXPECT_EQ(out[0], crate);

    const int middle = field.manager().proximity_query(500, 0, 5, 50.0f, 16, out.data());
    int straddlers = 0;
    for (int i = 0; i < middle; ++i) straddlers += out[static_cast<std::size_t>(i)] == straddling.model->prototype.get();
    // The moving crate at 500 and the straddling instance once (it sits in two leaves).
    EXPECT_EQ(middle, 2);
    EXPECT_EQ(straddlers, 1);
    EXPECT_EQ(field.manager().proximity_query(500, 0, 5, 50.0f, 1, out.data()), 1);
}

// ---- look-ups by name ----

TEST(NamedLookups, FindTheFirstCameraAndAnimatedObjectOfAWholeNameOrNull)
{
    Field field;
    qrn::Camera first;
    first.set_name("fly");
    qrn::Camera second;
    second.set_name("fly");
    field.state().cameras = {&first, &second};
    qrn::Object3D node;
    node.set_name("gate");
    field.state().animated_objects.push_back(AnimatedObject{nullptr, &node, {}, 2.0f, true});
    EXPECT_EQ(field.manager().find_named_object("fly"), &first);
    EXPECT_EQ(field.manager().find_named_object("fl"), nullptr);
    EXPECT_EQ(field.manager().find_animated_object("gate"), &field.state().animated_objects[0]);
    EXPECT_EQ(field.manager().find_animated_object("gates"), nullptr);
}

}  // namespace
