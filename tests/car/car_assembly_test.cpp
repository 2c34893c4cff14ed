// Assembling a car from its models: wheel and chassis objects with their
// kinds and owners, the suspension box nodes, the wheel cylinders, and the
// weapon sockets, slots and spawn points of the chassis model.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/scene/engine_context.h"
#include "tests/render/recording_device.h"
#include "Source/Physics/Collision/collision_cylinder.h"
#include "tests/car/car_support.h"

namespace {

using car_test::CarWorld;
using car_test::Profile;
using car_test::state;

// A socket block: the weapon it takes and the gun fitted at load time.
void socket(Profile& p, const std::string& name, const std::string& weapon)
{
    p.set_int(name, "sockets", 2).set_text(name, "weapon", weapon).set_text(name, "add_weapon", weapon);
}

struct RackCase {
    const char* what;
    std::vector<std::string> nodes;
    std::function<void(Profile&)> sockets;
    std::vector<std::string> rack_names;
    int primary;
    std::vector<std::vector<int>> slots;  // rack indices per slot
};

TEST(CarAssembly, SocketsBecomeRacksGroupedIntoSlots)
{
    const RackCase cases[] = {
        {"primary and two sides of one weapon",
         {"rootbox primary", "rootbox side_a", "rootbox side_b"},
         [](Profile& p) {
             socket(p, "primary", "gun");
             socket(p, "side_a", "rocket");
             socket(p, "side_b", "rocket");
         },
         {"primary", "side_a", "side_b"},
         0,
         {{1, 2}, {}, {}, {}, {}}},
        {"seven weapons fill five slots in node order",
         {"rootbox s1", "rootbox s2", "rootbox s3", "rootbox primary", "rootbox s4", "rootbox s5", "rootbox s6",
          "rootbox s7"},
         [](Profile& p) {
             for (int i = 1; i <= 7; ++i) socket(p, "s" + std::to_string(i), "w" + std::to_string(i));
             socket(p, "primary", "gun");
         },
         {"s1", "s2", "s3", "primary", "s4", "s5", "s6", "s7"},
         3,
         {{0}, {1}, {2}, {4}, {5}}},
        {"a bare rootbox has an empty socket name; the name starts after one separator; no gun, no slot",
         {"rootbox", "rootbox_x", "rootbox  two"},
         [](Profile&) {},
         {"", "x", " two"},
         0,
         {{}, {}, {}, {}, {}}},
        {"other nodes are no sockets", {"root box", "gunbox primary"}, [](Profile&) {}, {}, 0, {{}, {}, {}, {}, {}}},
    };
    for (const RackCase& c : cases) {
        SCOPED_TRACE(c.what);
        CarWorld w;
        Profile p = car_test::drivable_profile();
        c.sockets(p);
        w.add_profile("buggy", p);
        w.model_nodes["chassis"] = c.nodes;
        auto car = w.load("buggy");
        const auto& racks = car->weapon_racks();
        std::vector<std::string> names;
        for (WeaponRack* rack : racks) names.push_back(rack->name());
        EXPECT_EQ(names, c.rack_names);
        EXPECT_EQ(state(*car).primary_rack, c.primary);
        for (std::size_t k = 0; k < 5; ++k) {
            std::vector<int> held;
            for (WeaponRack* rack : car->secondary_slots()[k])
                held.push_back(static_cast<int>(std::find(racks.begin(), racks.end(), rack) - racks.begin()));
            EXPECT_EQ(held, c.slots[k]) << "slot " << k;
        }
    }
}

TEST(CarAssembly, RacksHangUnderTheChassisWithTheirSocketBlock)
{
    CarWorld w;
    Profile p = car_test::drivable_profile();
    socket(p, "side_a", "rocket");
    w.add_profile("buggy", p);
    w.model_nodes["chassis"] = {"rootbox side_a"};
    auto car = w.load("buggy");
    ASSERT_EQ(car->weapon_racks().size(), 1u);
    auto& rack = fake_arms::state(*car->weapon_racks()[0]);
    EXPECT_EQ(rack.accepted, (std::vector<std::string>{"rocket"}));
    ASSERT_EQ(rack.guns.size(), 1u);
    EXPECT_EQ(rack.guns[0]->name(), "rocket");
    EXPECT_EQ(rack.log.calls().at(0).name, "attach_to");
    EXPECT_EQ(rack.log.named("set_sockets").at(0).args, (std::vector<std::string>{"2"}));
    EXPECT_EQ(rack.log.named("set_owner").at(0).args, (std::vector<std::string>{"-1"}));
}

TEST(CarAssembly, SpawnPointsNeedAKnownProducerOrEffect)
{
    CarWorld w;
    fake_arms::state(w.projectiles).types = {"debris"};
    w.add_profile("buggy", car_test::drivable_profile());
    w.model_nodes["chassis"] = {"gib_spawn: debris", "gib_spawn:",        "gib_spawn: unknown", "nitro_spawn: effect2",
                                "nitro_spawn: nothing", "exhaust_spawn: effect4", "exhaust_spawn: effect5"};
    auto car = w.load("buggy");
    const Car::State& s = state(*car);
    ASSERT_EQ(s.gib_spawns.size(), 1u);
    EXPECT_EQ(s.gib_spawns[0].producer, fake_arms::state(w.projectiles).issued.at(0).get());
    ASSERT_EQ(s.nitro_spawns.size(), 1u);
    EXPECT_EQ(s.nitro_spawns[0].effect, 2);
    ASSERT_EQ(s.exhaust_spawns.size(), 2u);
    EXPECT_EQ(s.exhaust_spawns[1].effect, 5);
}

TEST(CarAssembly, ObjectsGetTheirKindsOwnersAndWheelCylinders)
{
    CarWorld w;
    Profile p = car_test::drivable_profile();
    p.set("properties", "front_wheel_width", 60).set("properties", "back_wheel_width", 44);
    p.set_text("properties", "broken_chassis_mesh", "wreck");
    w.add_profile("buggy", p);
    auto car = w.load("buggy");
    const Car::State& s = state(*car);
    ObjectManager& objects = *w.world.playfield().object_manager();
    EXPECT_EQ(objects.object_kind(s.chassis_object), 2);
    for (qrn::Object3D* wheel : s.wheel_objects) EXPECT_EQ(objects.object_kind(wheel), 4);
    EXPECT_EQ(s.chassis_object->name(), "chassis");
    EXPECT_EQ(s.wheel_objects[0]->name(), "wheel_f");
    EXPECT_EQ(s.wheel_objects[3]->name(), "wheel_f");
    EXPECT_EQ(s.wheel_objects[1]->name(), "wheel_b");
    ASSERT_NE(s.broken_chassis_object, nullptr);
    EXPECT_FALSE(dynamic_cast<qrn::Renderable*>(s.broken_chassis_object)->is_visible());

    const struct {
        int wheel;
        float width;
    } cylinders[] = {{0, 60.0f}, {3, 60.0f}, {1, 44.0f}, {2, 44.0f}};
    for (const auto& c : cylinders) {
        const auto shapes = s.wheel_groups[static_cast<std::size_t>(c.wheel)].body_shapes();
        ASSERT_EQ(shapes.size(), 1u);
        const auto* cylinder = dynamic_cast<const CollisionCylinder*>(shapes[0].get());
        ASSERT_NE(cylinder, nullptr);
        EXPECT_EQ(cylinder->base(), (qrn::Vector3{-c.width / 2.0f, 0.0f, 0.0f}));
        EXPECT_EQ(cylinder->axis(), (qrn::Vector3{1.0f, 0.0f, 0.0f}));
        EXPECT_EQ(cylinder->length(), c.width);
        EXPECT_EQ(cylinder->radius(), 40.0f);
    }
}

TEST(CarAssembly, EveryCarOfATypeGetsItsOwnBoxNodes)
{
    CarWorld w;
    w.add_profile("buggy", car_test::drivable_profile());
    w.model_nodes["chassis"] = {"fwbox_l", "fwbox_r", "rwbox_l", "rwbox_r", "fwbox_m", "rwbox_m"};
    auto first = w.load("buggy");
    auto second = w.load("buggy");
    for (Car* car : {first.get(), second.get()}) {
        const Car::State& s = state(*car);
        const qrn::Object3D* boxes[] = {s.fwbox_l, s.fwbox_r, s.rwbox_l, s.rwbox_r, s.fwbox_m, s.rwbox_m};
        const char* names[] = {"fwbox_l", "fwbox_r", "rwbox_l", "rwbox_r", "fwbox_m", "rwbox_m"};
        for (int i = 0; i < 6; ++i) {
            ASSERT_NE(boxes[i], nullptr) << names[i];
            EXPECT_EQ(boxes[i]->name(), names[i]);
            EXPECT_EQ(boxes[i]->parent(), s.chassis_object);
            EXPECT_FALSE(dynamic_cast<const qrn::Renderable*>(boxes[i])->is_visible());
        }
    }
    EXPECT_NE(state(*first).fwbox_l, state(*second).fwbox_l);
}

TEST(CarAssembly, AWorldObjectChassisFollowsTheCarAndCarriesItsDecal)
{
    CarWorld w;
    qrn::EngineContext engine("");
    qrn::testing::RecordingDevice device;
    TextureManager textures(device);
    TestAccess::state(textures).available = {"shadow.tga"};
    w.objects().texture_manager = &textures;
    w.objects().factories[class_id::RigidObject3D] = [] { return new RigidObject3D; };
    Profile p = car_test::drivable_profile();
    p.set_text("properties", "decal_texture", "shadow.tga");
    p.set("properties", "decal_xsize", 120).set("properties", "decal_ysize", 70);
    w.add_profile("buggy", p);
    auto car = w.load("buggy");
    auto* chassis = dynamic_cast<RigidObject3D*>(state(*car).chassis_object);
    ASSERT_NE(chassis, nullptr);
    EXPECT_EQ(chassis->body(), car.get());
    EXPECT_FALSE(chassis->owns_body());
    EXPECT_EQ(state(*car).chassis_group, chassis->collision_group());
    // The car's size is asked of the chassis's collision box.
    EXPECT_EQ(state(*car).chassis_collision, chassis);
    ASSERT_NE(chassis->decal(), nullptr);
    EXPECT_EQ(chassis->decal()->half_x, 120.0f);
    EXPECT_EQ(chassis->decal()->half_z, 70.0f);
}

}  // namespace
