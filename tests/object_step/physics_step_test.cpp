// The object manager's physics step: which partners each rigid object meets
// (pickups only the ground, the wheel set and the static world), each rigid
// pair once, the solver called every step with mode 2 and its constants,
// negative depths dropped (a box against a cylinder too), the contact logs emptied by the next step, and the
// contacts the cars' groups ask for.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Source/Landscape/WorldObjects.h"
#include "Source/Physics/rigid_body.h"
#include "tests/object_step/world_fixture.h"

namespace {

using object_step::box_node;

constexpr const char* kFolder = "graphics\\environment";

struct TestPickUp final : RigidObject3D {
    bool is_a(std::uint32_t id) const override { return id == class_id::PickUp || RigidObject3D::is_a(id); }
    std::uint32_t class_id() const override { return class_id::PickUp; }
};

// One call of the contact solver as the step made it.
struct SolverCall {
    std::vector<SolverContact> contacts;
    ContactMode mode{};
    double bias_time = 0.0, dt = 0.0, separation_speed = 0.0, allowed_penetration = 0.0;
};

class PhysicsStep : public ::testing::Test {
protected:
    PhysicsStep()
    {
        world.write_model("crate", box_node("hit", "100 100 100", "0 0 0", "box"));
        world.write_model("deck", box_node("top", "100 100 100", "0 0 0", "wheelbox"));
        world.write_model("wall", box_node("hit", "100 100 100", "0 0 0", "box"));
        world.start();
        manager().register_class(class_id::PickUp, [] { return new TestPickUp; });
        world.state().contact_solver = [this](SolverContact* contacts, int count, ContactMode mode, double bias_time,
                                              double dt, double separation, double penetration) {
            calls.push_back({std::vector<SolverContact>(contacts, contacts + count), mode, bias_time, dt, separation,
                             penetration});
        };
    }

    ObjectManager& manager() { return world.manager(); }

    template <class T = CollisionObject3D>
    T& create(const char* model, std::uint32_t id, const qrn::Vector3& at)
    {
        auto& object = *static_cast<T*>(manager().create_object(kFolder, model, id, true, false));
        if (auto* rigid = dynamic_cast<RigidObject3D*>(&object)) {
            rigid->body()->set_position_xyz(at.x, at.y, at.z);
            rigid->sync_from_body();
        } else {
            object.set_position(at);
        }
        object.update_transforms();
        return object;
    }

    void add_instance(const char* model, const qrn::Vector3& at)
    {
        CollisionInstance* instance = manager().add_collision_object(kFolder, model);
        instance->position = at;
        instance->bounding_radius = 90.0f;
        manager().extend_bounds(instance);
    }

    // The contacts of the last step in which the body takes part, as A or as B.
    std::vector<SolverContact> of(const CRigidBody* body) const
    {
        std::vector<SolverContact> found;
        for (const SolverContact& c : calls.back().contacts)
            if (c.body_a == body || c.body_b == body) found.push_back(c);
        return found;
    }

    object_step::World world;
    std::vector<SolverCall> calls;
};

TEST_F(PhysicsStep, WithoutRigidObjectsTheSolverIsStillCalledWithModeTwoAndItsConstants)
{
    create("wall", class_id::CollisionObject3D, {1000.0f, 40.0f, -1000.0f});
    manager().resolve_collisions(1.0f / 64.0f);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].contacts.empty());
    EXPECT_EQ(calls[0].mode, ContactMode::velocity_bias);
    EXPECT_EQ(calls[0].bias_time, static_cast<double>(3.0f * (1.0f / 64.0f)));
    EXPECT_EQ(calls[0].dt, 1.0 / 64.0);
    EXPECT_EQ(calls[0].separation_speed, 10.0);
    EXPECT_EQ(calls[0].allowed_penetration, 1.0);
}

struct PickupCase {
    const char* partner;
    const char* model;
    std::uint32_t class_id;  // 0: a static instance
    bool on_ground;
    bool touches;
};

class PickupPartners : public PhysicsStep, public ::testing::WithParamInterface<PickupCase> {};

TEST_P(PickupPartners, APickupMeetsOnlyTheGroundTheWheelSetAndTheStaticWorld)
{
    const PickupCase& c = GetParam();
    // The pickup sinks 10 into the ground, or floats 500 above it.
    const qrn::Vector3 at{1000.0f, c.on_ground ? 40.0f : 550.0f, -1000.0f};
    auto& pickup = create<TestPickUp>("crate", class_id::PickUp, at);
    pickup.contact = true;
    if (c.class_id == 0) {
        add_instance(c.model, at + qrn::Vector3{30.0f, 0.0f, 0.0f});
    } else if (c.model != nullptr) {
        create(c.model, c.class_id, at + qrn::Vector3{30.0f, 0.0f, 0.0f});
    }
    manager().build_quadtree();
    manager().resolve_collisions(1.0f / 64.0f);

    const std::vector<SolverContact> contacts = of(pickup.body());
    EXPECT_EQ(!contacts.empty(), c.touches);
    for (const SolverContact& contact : contacts) {
        EXPECT_EQ(contact.body_a, pickup.body());
        EXPECT_EQ(contact.body_b, nullptr);
        EXPECT_GE(contact.depth, 0.0);
        EXPECT_EQ(contact.restitution, static_cast<double>(0.3f));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Partners, PickupPartners,
    ::testing::Values(PickupCase{"the ground", nullptr, 1, true, true},
                      PickupCase{"a wheel-set object", "deck", class_id::CollisionObject3D, false, true},
                      PickupCase{"a static instance", "wall", 0, false, true},
                      PickupCase{"a rigid object", "crate", class_id::RigidObject3D, false, false},
                      PickupCase{"a collision object without wheel shapes", "wall", class_id::CollisionObject3D,
                                 false, false}),
    [](const auto& info) {
        std::string name = info.param.partner;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(PhysicsStep, TwoTouchingRigidObjectsGiveContactsWithBothBodiesTestedOncePerStep)
{
    auto& first = create<RigidObject3D>("crate", class_id::RigidObject3D, {1000.0f, 550.0f, -1000.0f});
    auto& second = create<RigidObject3D>("crate", class_id::RigidObject3D, {1080.0f, 550.0f, -1000.0f});
    manager().resolve_collisions(1.0f / 64.0f);
    ASSERT_EQ(calls.size(), 1u);

    // The pair is tested from the earlier one in set order, once.
    const std::set<qrn::Object3D*>& rigid = world.state().rigid_set;
    auto* earlier = static_cast<RigidObject3D*>(*rigid.begin());
    auto* later = static_cast<RigidObject3D*>(*std::next(rigid.begin()));
    ASSERT_TRUE((earlier == &first && later == &second) || (earlier == &second && later == &first));
    ContactRecord records[16];
    ContactList once{std::span(records)};
    ASSERT_TRUE(earlier->collision_group()->collide(*later->collision_group(), once));

    const std::vector<SolverContact>& contacts = calls[0].contacts;
    ASSERT_EQ(static_cast<int>(contacts.size()), once.count);
    for (const SolverContact& contact : contacts) {
        EXPECT_EQ(contact.body_a, earlier->body());
        EXPECT_EQ(contact.body_b, later->body());
    }
}

TEST_F(PhysicsStep, AnInvisibleRigidObjectTakesNoPartAndIsNotRefreshed)
{
    auto& hidden = create<RigidObject3D>("crate", class_id::RigidObject3D, {1000.0f, 40.0f, -1000.0f});
    auto& shown = create<RigidObject3D>("crate", class_id::RigidObject3D, {1080.0f, 40.0f, -1000.0f});
    hidden.set_visible(false);
    // Moved behind the object's back: only a refresh would carry it over.
    hidden.body()->set_position_xyz(5000.0f, 40.0f, -1000.0f);
    manager().resolve_collisions(1.0f / 64.0f);
    EXPECT_TRUE(of(hidden.body()).empty());
    EXPECT_FALSE(of(shown.body()).empty()) << "the visible one still meets the ground";
    EXPECT_FLOAT_EQ(hidden.position().x, 1000.0f);
}

// A boulder placed at rest (its awake flag clear) keeps its place through
// the physics step: its body is not advanced, nothing refreshes it from its
// body, and a moving rigid object touching it meets it as the static world,
// with no body of its own. Awake, it falls like any rigid object.
TEST_F(PhysicsStep, ARestingBoulderKeepsItsPlaceAndMeetsMovingObjectsAsTheStaticWorld)
{
    auto& boulder = create<Boulder>("crate", class_id::Boulder, {1000.0f, 550.0f, -1000.0f});
    auto& crate = create<RigidObject3D>("crate", class_id::RigidObject3D, {1080.0f, 550.0f, -1000.0f});
    boulder.awake = false;
    for (int i = 0; i < 8; ++i) {
        manager().step_objects(1.0f / 64.0f);
        manager().resolve_collisions(1.0f / 64.0f);
    }
    EXPECT_FLOAT_EQ(boulder.position().y, 550.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(boulder.body()->position().y), 550.0f);
    EXPECT_LT(crate.position().y, 550.0f) << "the crate beside it falls";
    EXPECT_TRUE(of(boulder.body()).empty());
    EXPECT_FALSE(of(crate.body()).empty());

    // Set before the crate fell clear of it: the contact of the first step.
    const SolverCall& first = calls.front();
    const bool met_as_static = std::any_of(first.contacts.begin(), first.contacts.end(), [&](const SolverContact& c) {
        return c.body_a == crate.body() && c.body_b == nullptr && c.point.y > 450.0;
    });
    EXPECT_TRUE(met_as_static) << "the crate did not meet the resting boulder";

    boulder.awake = true;
    manager().step_objects(1.0f / 64.0f);
    EXPECT_LT(boulder.position().y, 550.0f) << "an awake boulder follows its body";
}

TEST_F(PhysicsStep, TheStepOnTheGroundLogsContactsThatTheNextObjectStepEmpties)
{
    auto& crate = create<RigidObject3D>("crate", class_id::RigidObject3D, {1000.0f, 40.0f, -1000.0f});
    crate.collision_group()->enable_contact_log(true);
    world.state().contact_solver = nullptr;  // the real solver
    manager().resolve_collisions(1.0f / 64.0f);
    EXPECT_GT(crate.collision_group()->contact_log().count, 0);
    const float before = crate.position().y;
    manager().step_objects(1.0f / 64.0f);
    EXPECT_EQ(crate.collision_group()->contact_log().count, 0);
    EXPECT_NE(crate.position().y, before) << "the rigid object was stepped";
}

TEST(SolverContacts, NegativeDepthsAreDroppedAndZeroDepthsKept)
{
    CRigidBody a, b;
    const ContactRecord records[] = {
        {{1.0f, 2.0f, 3.0f}, {0.0f, 1.0f, 0.0f}, -0.5f, 0.7f},
        {{4.0f, 5.0f, 6.0f}, {1.0f, 0.0f, 0.0f}, 0.0f, 0.25f},
        {{7.0f, 8.0f, 9.0f}, {0.0f, 0.0f, 1.0f}, 2.0f, 1.5f},
    };
    const std::pair<CRigidBody*, CRigidBody*> pairs[] = {{&a, nullptr}, {&a, &b}, {&b, nullptr}};
    SolverContact out[3];
    ASSERT_EQ(make_solver_contacts(records, pairs, out), 2);
    EXPECT_EQ(out[0].body_a, &a);
    EXPECT_EQ(out[0].body_b, &b);
    EXPECT_EQ(out[0].depth, 0.0);
    EXPECT_EQ(out[0].point.x, 4.0);
    EXPECT_EQ(out[0].normal.x, 1.0);
    EXPECT_EQ(out[0].friction, 0.25);
    EXPECT_EQ(out[1].body_a, &b);
    EXPECT_EQ(out[1].body_b, nullptr);
    EXPECT_EQ(out[1].depth, 2.0);
    EXPECT_EQ(out[1].restitution, static_cast<double>(0.3f));
}

// A crate (a box of half size 50) against a collision object whose group holds
// one cylinder, placed relative to the crate's centre.
struct CylinderCase {
    const char* what;
    qrn::Vector3 base, axis;
    float length, radius;
    bool negative;  // the box-cylinder test reports the pair with a negative depth
};

class BoxAgainstCylinderStep : public PhysicsStep, public ::testing::WithParamInterface<CylinderCase> {};

TEST_P(BoxAgainstCylinderStep, OnlyAContactOfPositiveDepthReachesTheSolver)
{
    const CylinderCase& c = GetParam();
    const qrn::Vector3 at{1000.0f, 550.0f, -1000.0f};
    auto& crate = create<RigidObject3D>("crate", class_id::RigidObject3D, at);
    auto& post = create("wall", class_id::CollisionObject3D, at);
    post.collision_group()->clear();
    post.collision_group()->add_cylinder(c.base, c.axis, c.length, c.radius, 0.75f);
    post.update_transforms();

    // The pair test itself, as the step meets it: the depth it reports.
    ContactRecord records[8];
    ContactList pair{std::span(records)};
    ASSERT_TRUE(crate.collision_group()->collide(*post.collision_group(), pair));
    ASSERT_EQ(pair.count, 1);
    ASSERT_EQ(records[0].depth < 0.0f, c.negative) << records[0].depth;

    manager().resolve_collisions(1.0f / 64.0f);
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<SolverContact> contacts = of(crate.body());
    if (c.negative) {
        EXPECT_TRUE(contacts.empty()) << "shapes apart are never pushed apart";
    } else {
        ASSERT_EQ(contacts.size(), 1u);
        EXPECT_EQ(contacts[0].depth, static_cast<double>(records[0].depth));
        EXPECT_EQ(contacts[0].body_b, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoxAgainstCylinderStep,
    ::testing::Values(CylinderCase{"a log lying across the top", {-10.0f, 70.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, 20.0f,
                                   30.0f, false},
                      CylinderCase{"a slanted post beside an edge",
                                   {77.4937363f, 1.82091236f, -20.5474377f},
                                   {0.36356616f, 0.326893657f, 0.872330248f},
                                   60.2855797f,
                                   29.7478714f,
                                   true}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST_F(PhysicsStep, CarGroupsMeetOnlyWheelShapesAndNeverThemselvesOrPickups)
{
    const qrn::Vector3 at{1000.0f, 550.0f, -1000.0f};
    add_instance("wall", at);                                  // no wheel shapes: never reported
    add_instance("deck", at + qrn::Vector3{0.0f, 0.0f, 3000.0f});  // far off
    manager().build_quadtree();
    auto& car = create("deck", class_id::CollisionObject3D, at);
    CollisionGroup& asking = *car.collision_group();

    ContactRecord records[10];
    ContactList list{std::span(records)};
    list.count = 3;  // emptied first
    EXPECT_FALSE(manager().collide_group(asking, list, nullptr));
    EXPECT_EQ(list.count, 0);

    add_instance("deck", at + qrn::Vector3{50.0f, 0.0f, 0.0f});
    manager().build_quadtree();
    EXPECT_TRUE(manager().collide_group(asking, list, nullptr));
    EXPECT_GT(list.count, 0);

    // The moving wheel set: the asking group itself is skipped, and so is a
    // wheel object whose contact flag is set.
    EXPECT_FALSE(manager().collide_group_with_moving(asking, list, &asking));
    EXPECT_EQ(list.count, 0);
    auto& deck = create("deck", class_id::CollisionObject3D, at + qrn::Vector3{0.0f, 60.0f, 0.0f});
    EXPECT_TRUE(manager().collide_group_with_moving(asking, list, &asking));
    deck.contact = true;
    EXPECT_FALSE(manager().collide_group_with_moving(asking, list, &asking));
}

}  // namespace
