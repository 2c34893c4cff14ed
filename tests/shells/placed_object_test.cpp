// Dropped and placed objects wait in the world until their life time is over
// (on_die) or a driver comes within range once they are armed (on_proximity).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/PlacedObjectProducers.h"
#include "Source/Physics/rigid_body.h"
#include "tests/fakes/Multiplayer/FakeConnectionManager.h"
#include "tests/shells/shell_field.h"

namespace {

using shell_test::Field;

constexpr float kStep = 0.25f;

std::string placed_type(const std::string& kind, const std::string& attributes, const std::string& proximity)
{
    return "<projectile name=\"mine\"><on_fire><" + kind + " " + attributes +
           "><on_die><test_probe id=\"die\"/></on_die>" + proximity + "</" + kind + "></on_fire></projectile>";
}

std::string near_list(const std::string& attributes)
{
    return "<on_proximity " + attributes + "><test_probe id=\"near\"/></on_proximity>";
}

struct PlacedCase {
    const char* name;
    const char* kind;
    const char* attributes;
    std::string proximity;
    std::vector<float> drivers;  // each at this distance along x from the object
    float run;                   // seconds, in steps of 0.25
    const char* list;            // the ids of the probes that ran, or null
    float when;                  // the game time at which it ran
    int target;                  // index of the driver in the event's shot; -1: the shot's target
};

TEST(PlacedObjects, TheyDieByTimeOrGoOffWhenADriverComesNearOnceArmed)
{
    const PlacedCase cases[] = {
        {"a dropped object with life time -1 dies at once",
         "drop_object",
         "life_time=\"-1\"",
         "",
         {},
         1.0f,
         "die",
         0.25f,
         -1},
        {"a dropped object lives 10 s by default", "drop_object", "", "", {}, 11.0f, "die", 10.25f, -1},
        {"a placed object with life time -1 never dies",
         "still_object",
         "life_time=\"-1\"",
         "",
         {},
         30.0f,
         nullptr,
         0.0f,
         -1},
        {"a placed object by default never dies", "still_object", "", "", {}, 30.0f, nullptr, 0.0f, -1},
        {"a placed object with life time 2", "still_object", "life_time=\"2\"", "", {}, 5.0f, "die", 2.25f, -1},
        {"range 0 never triggers", "still_object", "", near_list("range=\"0\""), {0.0f}, 5.0f, nullptr, 0.0f, -1},
        {"no range never triggers", "drop_object", "", near_list(""), {0.0f}, 5.0f, nullptr, 0.0f, -1},
        {"a driver inside triggers at the first update",
         "drop_object",
         "",
         near_list("range=\"50\""),
         {10.0f},
         5.0f,
         "near",
         0.25f,
         0},
        {"armed after 2 s",
         "still_object",
         "",
         near_list("range=\"50\" activation_time=\"2\""),
         {10.0f},
         5.0f,
         "near",
         2.25f,
         0},
        {"armed after 2 s, dropped",
         "drop_object",
         "",
         near_list("range=\"50\" activation_time=\"2\""),
         {10.0f},
         5.0f,
         "near",
         2.25f,
         0},
        {"two drivers inside: the later one",
         "still_object",
         "",
         near_list("range=\"50\""),
         {10.0f, 20.0f, 60.0f},
         5.0f,
         "near",
         0.25f,
         1},
        {"a driver outside the range",
         "still_object",
         "",
         near_list("range=\"50\""),
         {50.0f, 70.0f},
         5.0f,
         nullptr,
         0.0f,
         -1},
        {"a later on_proximity sets the range and keeps an earlier delay",
         "still_object",
         "",
         "<on_proximity range=\"5\" activation_time=\"3\"/>" + near_list("range=\"50\""),
         {10.0f},
         5.0f,
         "near",
         3.25f,
         0},
        {"every on_proximity adds to the list",
         "still_object",
         "",
         near_list("range=\"50\"") + "<on_proximity><test_probe id=\"also\"/></on_proximity>",
         {10.0f},
         5.0f,
         "near also",
         0.25f,
         0},
        {"life time ends before arming",
         "drop_object",
         "life_time=\"1\"",
         near_list("range=\"50\" activation_time=\"2\""),
         {10.0f},
         5.0f,
         "die",
         1.25f,
         -1},
    };
    for (const PlacedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.load(placed_type(c.kind, c.attributes, c.proximity));
        const qrn::Vector3 at{100, 20, -100};
        std::vector<FakeDriver*> drivers;
        for (float distance : c.drivers) drivers.push_back(&f.add_driver(at + qrn::Vector3{distance, 0, 0}));
        const ProjectileShot shot{at, {0, 0, 1}, {}, 0x0808};
        f.producer("mine", 0x0111)->fire(&shot, nullptr);
        ASSERT_EQ(f.projectiles.live_objects().size(), 1u);

        float when = -1.0f;
        while (f.now() < c.run) {
            f.frame(kStep);
            if (when < 0.0f && !shell_test::probes().empty()) when = f.now();
        }
        if (c.list == nullptr) {
            EXPECT_TRUE(shell_test::probes().empty());
            EXPECT_EQ(f.projectiles.live_objects().size(), 1u);
            continue;
        }
        std::string ran;
        for (const std::string& id : shell_test::probe_ids()) ran += (ran.empty() ? "" : " ") + id;
        ASSERT_EQ(ran, c.list);
        EXPECT_FLOAT_EQ(when, c.when);
        EXPECT_TRUE(f.projectiles.live_objects().empty());
        const auto& event = shell_test::probes()[0];
        EXPECT_EQ(event.shot.position, at);
        EXPECT_EQ(event.shot.target, c.target < 0 ? 0x0808 : drivers.at(static_cast<std::size_t>(c.target))->handle());
        EXPECT_EQ(event.context.owner, 0x0111);
        if (std::string(c.kind) == "drop_object") {
            EXPECT_EQ(event.shot.direction, (qrn::Vector3{0, 1, 0}));
        } else {
            EXPECT_EQ(event.shot.direction, shot.direction);
            EXPECT_EQ(event.shot.velocity, (qrn::Vector3{0, 0, 0}));
        }
    }
}

TEST(DropObject, TheBodyIsThrownWithTheShotsVelocityTheEjectSpeedAndARandomSpin)
{
    struct ThrowCase {
        const char* name;
        const char* attributes;
        Vector3d velocity;
        bool spins;
    };
    const ThrowCase cases[] = {
        {"with the shooter, no spin", "", {3, 4, 5}, false},
        {"eject 0, inherit 1", "eject_speed=\"0\" inherit_velocity=\"1\" spinn=\"0\"", {3, 4, 5}, false},
        {"ejected, half inherited, spinning",
         "eject_speed=\"10\" inherit_velocity=\"0.5\" spinn=\"4\" mass=\"2\"",
         {1.5, 2, 12.5},
         true},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        f.load(placed_type("drop_object", c.attributes, ""));
        EXPECT_EQ(f.objects().log.named("create_lod_object"),
                  (std::vector<Call>{{"create_lod_object", {"graphics\\special", "bw"}}}));
        const ProjectileShot shot{{7, 8, 9}, {0, 0, 1}, {3, 4, 5}, kNoObject};
        win32::srand(5);
        std::vector<double> spin;
        for (int i = 0; i < 3; ++i) spin.push_back(win32::rand() / 32767.0 - 0.5);
        win32::srand(5);
        f.producer("mine")->fire(&shot, nullptr);

        const auto made = f.objects().log.named("create_object");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].args,
                  (std::vector<std::string>{"graphics\\special", "bw", std::to_string(class_id::NoRaycastObject3D),
                                            "true", "false"}));
        ASSERT_EQ(f.dropped.size(), 1u);
        NoRaycastObject3D& object = *f.dropped[0];
        const CRigidBody& body = *object.body();
        EXPECT_EQ(object.position(), shot.position);
        EXPECT_DOUBLE_EQ(body.position().x, 7.0);
        EXPECT_DOUBLE_EQ(body.position().z, 9.0);
        EXPECT_NEAR(body.get_velocity().x, c.velocity.x, 1e-6);
        EXPECT_NEAR(body.get_velocity().y, c.velocity.y, 1e-6);
        EXPECT_NEAR(body.get_velocity().z, c.velocity.z, 1e-6);
        const double scale = c.spins ? 4.0 : 0.0;
        EXPECT_NEAR(body.get_angular_velocity().x, spin[0] * scale, 1e-9);
        EXPECT_NEAR(body.get_angular_velocity().y, spin[1] * scale, 1e-9);
        EXPECT_NEAR(body.get_angular_velocity().z, spin[2] * scale, 1e-9);
        const double mass = c.spins ? 2.0 : 10.0;
        EXPECT_DOUBLE_EQ(body.mass(), mass);
        EXPECT_DOUBLE_EQ(body.TOI_body().x, mass * 15345.833333333334);
        EXPECT_DOUBLE_EQ(body.TOI_body().z, mass * 15312.5);
        EXPECT_EQ(body.tau_lin(), 0.0);
        EXPECT_EQ(body.tau_ang(), 0.0);
        EXPECT_FALSE(object.contact);  // offline
        f.projectiles.kill_all();
        EXPECT_TRUE(f.objects().created.empty());
        EXPECT_TRUE(shell_test::probes().empty());  // the end of a map runs no list
    }
}

TEST(DropObject, InANetworkSessionTheObjectCarriesTheRigidObjectFlagAndWithoutAnObjectNothingIsDropped)
{
    Field f;
    f.load(placed_type("drop_object", "", ""));
    const ProjectileShot shot{{7, 8, 9}, {0, 0, 1}, {}, kNoObject};
    fake(f.connection).state = ConnectionManager::kHosting;
    f.producer("mine")->fire(&shot, nullptr);
    ASSERT_EQ(f.dropped.size(), 1u);
    EXPECT_TRUE(f.dropped[0]->contact);
    fake(f.connection).state = ConnectionManager::kIdle;

    f.objects().factories.erase(class_id::NoRaycastObject3D);
    f.producer("mine")->fire(&shot, nullptr);
    EXPECT_EQ(f.projectiles.live_objects().size(), 1u);
}

TEST(StillObject, TheModelIsPlacedAtTheShotAndTurnedByItsAlignment)
{
    struct AlignCase {
        const char* name;
        const char* align;
        qrn::Vector3 x, y, z;  // the model's axes afterwards
    };
    const AlignCase cases[] = {
        {"world: y along -z, z up", "world", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {"direction: -z along the shot", "direction", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"default: direction", nullptr, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"velocity: -z along the velocity", "velocity", {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
        {"an unknown alignment keeps direction", "sideways", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const AlignCase& c : cases) {
        SCOPED_TRACE(c.name);
        Field f;
        const std::string align = c.align != nullptr ? std::string("object_align=\"") + c.align + "\"" : "";
        f.load(placed_type("still_object", "object=\"charges\\satchel\" " + align, ""));
        EXPECT_EQ(f.objects().log.count("create_lod_object"), 0u);
        const ProjectileShot shot{{1, 2, 3}, {0, 0, -1}, {1, 0, 0}, kNoObject};
        f.producer("mine")->fire(&shot, nullptr);
        const auto made = f.objects().log.named("create_object");
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].args, (std::vector<std::string>{"charges", "satchel", std::to_string(class_id::LODObject3D),
                                                          "true", "false"}));
        ASSERT_EQ(f.models.size(), 1u);
        const qrn::Matrix& m = f.models[0]->world_matrix();
        EXPECT_EQ(m.translation(), shot.position);
        EXPECT_EQ(m.row(0), c.x);
        EXPECT_EQ(m.row(1), c.y);
        EXPECT_EQ(m.row(2), c.z);
    }
}

TEST(StillObject, WithoutAModelItIsStillPlacedAndStillGoesOff)
{
    Field f;
    f.load(placed_type("still_object", "object=\"charges\\satchel\"", near_list("range=\"50\"")));
    f.objects().factories.erase(class_id::LODObject3D);
    FakeDriver& driver = f.add_driver({0, 0, 10});
    const ProjectileShot shot{{0, 0, 0}, {0, 0, 1}, {}, kNoObject};
    f.producer("mine")->fire(&shot, nullptr);
    ASSERT_EQ(f.projectiles.live_objects().size(), 1u);
    f.frame(kStep);
    ASSERT_EQ(shell_test::probe_ids(), std::vector<std::string>{"near"});
    EXPECT_EQ(shell_test::probes()[0].shot.target, driver.handle());
    EXPECT_TRUE(f.projectiles.live_objects().empty());
}

TEST(PlacedObjects, TheShootersOwnCarSetsItsMineOffLikeAnyOtherDriver)
{
    Field f;
    f.load(placed_type("drop_object", "", near_list("range=\"50\"")));
    FakeDriver& layer = f.add_driver({0, 0, 0});
    const ProjectileShot shot{{0, 0, 0}, {0, 0, 1}, {}, kNoObject};
    f.producer("mine", layer.handle())->fire(&shot, nullptr);
    f.frame(kStep);
    ASSERT_EQ(shell_test::probe_ids(), std::vector<std::string>{"near"});
    EXPECT_EQ(shell_test::probes()[0].shot.target, layer.handle());
    EXPECT_EQ(shell_test::probes()[0].context.owner, layer.handle());
}

}  // namespace
