// Cars assembled from real model files through the real object manager: the
// suspension box nodes of shared chassis levels, the weapon sockets among the
// special nodes, and the damage blend under model_root with its lattices.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "Source/Landscape/ModelLocation.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/ObjectManagerState.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/mesh/ffm_box_gp.h"
#include "engine/scene/engine_context.h"
#include "engine/scene/rendering_environment.h"
#include "tests/car/car_world_base.h"
#include "tests/fakes/support/TestAccess.h"
#include "tests/render/recording_device.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

using car_test::Profile;
using car_test::state;

std::string model_bytes(const std::string& scene)
{
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("t.scene", scene));
    return qrn::tools::model_file(objects.file_order());
}

std::string box(const std::string& name, const std::string& size, const std::string& text = "")
{
    std::string node = "  <model name=\"" + name + "\" primitive=\"box\" size=\"" + size + "\" materials=\"m\"";
    if (text.empty()) return node + "/>\n";
    return node + "><text>" + text + "</text></model>\n";
}

std::string scene(const std::string& nodes) { return "<scene>\n  <material name=\"m\"/>\n" + nodes + "</scene>\n"; }

const std::string kBoxes = box("fwbox_l", "4 4 4") + box("fwbox_r", "4 4 4") + box("rwbox_l", "4 4 4") +
                           box("rwbox_r", "4 4 4") + box("fwbox_m", "4 4 4") + box("rwbox_m", "4 4 4");

// The car world over the real object manager, in a working folder that
// holds the cars' model files.
class ModelCarWorld : public car_test::CarWorldBase {
public:
    ModelCarWorld() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder.path());
        test_world::install_object_manager(world.playfield(), std::make_unique<ObjectManager>(nullptr, device_));
    }
    ~ModelCarWorld()
    {
        test_world::install_object_manager(world.playfield(), nullptr);
        std::filesystem::current_path(previous_);
    }

    void write_model(const std::string& car, const std::string& file, const std::string& nodes)
    {
        folder.write("data/graphics/vehicles/" + car + "/" + file, model_bytes(scene(nodes)));
    }
    // The buggy's wheels: one box each.
    void write_wheels()
    {
        write_model("buggy", "wheel_f.QUORIN", box("tyre", "30 80 80"));
        write_model("buggy", "wheel_b.QUORIN", box("tyre", "30 80 80"));
    }
    ObjectManager& objects() { return *world.playfield().object_manager(); }
    ObjectManager::State& manager() { return TestAccess::state(objects()); }

private:
    std::filesystem::path previous_;
    qrn::EngineContext engine_{""};
    qrn::RenderingEnvironment environment_;
    qrn::testing::RecordingDevice device_;
};

qrn::Object3D* const* box_fields(const Car::State& s, std::array<qrn::Object3D*, 6>& out)
{
    out = {s.fwbox_l, s.fwbox_r, s.rwbox_l, s.rwbox_r, s.fwbox_m, s.rwbox_m};
    return out.data();
}

bool drawn_anywhere(const LODObject3D& object, const qrn::Object3D* node)
{
    for (const ModelLocation* level : object.levels())
        if (std::find(level->renderables.begin(), level->renderables.end(), node) != level->renderables.end())
            return true;
    return false;
}

qrn::Model* chassi(const ModelLocation& level)
{
    for (qrn::RenderableObject3D* drawn : level.renderables)
        if (drawn->name() == "chassi") return dynamic_cast<qrn::Model*>(drawn);
    return nullptr;
}

TEST(CarModels, EveryCarOfATypeFindsTheSixBoxNodesAndNoneIsDrawn)
{
    ModelCarWorld w;
    w.write_wheels();
    w.write_model("buggy", "chassis-a.QUORIN", box("chassi", "200 60 100") + kBoxes);
    w.write_model("buggy", "chassis-b.QUORIN", box("chassi", "200 60 100") + box("fwbox_l", "2 2 2"));
    w.add_profile("buggy", car_test::drivable_profile());
    auto first = w.load("buggy");
    auto second = w.load("buggy");
    const char* names[] = {"fwbox_l", "fwbox_r", "rwbox_l", "rwbox_r", "fwbox_m", "rwbox_m"};
    for (Car* car : {first.get(), second.get()}) {
        const Car::State& s = state(*car);
        const auto& chassis = dynamic_cast<const LODObject3D&>(*s.chassis_object);
        ASSERT_EQ(chassis.levels().size(), 2u);
        std::array<qrn::Object3D*, 6> boxes{};
        box_fields(s, boxes);
        for (int i = 0; i < 6; ++i) {
            ASSERT_NE(boxes[static_cast<std::size_t>(i)], nullptr) << names[i];
            EXPECT_EQ(boxes[static_cast<std::size_t>(i)]->name(), names[i]);
            EXPECT_FALSE(drawn_anywhere(chassis, boxes[static_cast<std::size_t>(i)])) << names[i];
        }
        // A later level's node of a name replaces an earlier one.
        bool in_second_level = false;
        for (const auto& loaded : chassis.levels()[1]->database.objects()) in_second_level |= loaded.get() == s.fwbox_l;
        EXPECT_TRUE(in_second_level);
        ASSERT_NE(chassi(*chassis.levels()[0]), nullptr);
        EXPECT_TRUE(chassi(*chassis.levels()[0])->is_visible()) << "no broken chassis: the chassis draws its own mesh";
        EXPECT_FALSE(s.model_root_active);
        EXPECT_TRUE(s.blend_models.empty());
        EXPECT_EQ(s.model_root.parent(), nullptr);
    }
    EXPECT_EQ(state(*first).fwbox_r, state(*second).fwbox_r);
    EXPECT_EQ(std::count(w.manager().object_list.begin(), w.manager().object_list.end(), &state(*first).model_root), 0);
}

TEST(CarModels, TheCarsRadiusIsHalfTheDiagonalOfItsChassisBox)
{
    struct Size {
        float x, y, z;
    };
    for (const Size size : {Size{200, 60, 100}, Size{420, 90, 180}}) {
        ModelCarWorld w;
        w.write_wheels();
        const std::string dims = std::to_string(size.x) + " " + std::to_string(size.y) + " " + std::to_string(size.z);
        w.write_model("buggy", "chassis-a.QUORIN", box("chassi", dims) + kBoxes);
        w.write_model("buggy", "chassis-b.QUORIN", box("chassi", dims));
        w.add_profile("buggy", car_test::drivable_profile());
        auto car = w.load("buggy");
        const float half_diagonal = 0.5f * std::sqrt(size.x * size.x + size.y * size.y + size.z * size.z);
        EXPECT_NEAR(car->radius(), half_diagonal, 1e-3f * half_diagonal) << dims;
    }
}

TEST(CarModels, SocketsAndSpawnPointsAreTheSpecialNodesOfTheFirstLevel)
{
    ModelCarWorld w;
    w.write_wheels();
    w.write_model("buggy", "chassis-a.QUORIN",
                  box("chassi", "200 60 100") + box("rootbox primary", "2 2 2", "socket") +
                      box("rootbox side_a", "2 2 2", "socket") + box("rootbox side_b", "2 2 2") +
                      box("nitro_spawn: effect3", "1 1 1", "flame"));
    w.write_model("buggy", "chassis-b.QUORIN", box("chassi", "200 60 100") + box("rootbox back_a", "2 2 2", "x"));
    w.add_profile("buggy", car_test::drivable_profile());
    auto car = w.load("buggy");
    std::vector<std::string> racks;
    for (WeaponRack* rack : car->weapon_racks()) racks.push_back(rack->name());
    // side_b has no text (a drawn model, no special node); back_a is on the second level.
    EXPECT_EQ(racks, (std::vector<std::string>{"primary", "side_a"}));
    ASSERT_EQ(state(*car).nitro_spawns.size(), 1u);
    EXPECT_EQ(state(*car).nitro_spawns[0].effect, 3);
}

struct BlendCase {
    const char* what;
    std::vector<std::string> chassis_levels;  // the "chassi" size of each level, empty: none
    std::vector<std::string> broken_levels;
    std::vector<int> blended;  // per chassis level: 1 when it gets a copy
};

TEST(CarModels, ABrokenChassisGivesEachLevelPairADentableCopyUnderModelRoot)
{
    const BlendCase cases[] = {
        {"two levels against one: level 0 only", {"200 60 100", "200 60 100"}, {"180 40 90"}, {1, 0}},
        {"a broken level without chassi: no blend there", {"200 60 100", "200 60 100"}, {"", "150 50 90"}, {0, 1}},
        {"one level each", {"200 60 100"}, {"180 40 90"}, {1}},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.what);
        ModelCarWorld w;
        w.write_wheels();
        const auto write_levels = [&](const std::string& model, const std::vector<std::string>& sizes) {
            for (std::size_t i = 0; i < sizes.size(); ++i)
                w.write_model("buggy", model + "-" + std::string(1, static_cast<char>('a' + i)) + ".QUORIN",
                              sizes[i].empty() ? box("panel", "10 10 10") : box("chassi", sizes[i]));
        };
        write_levels("chassis", c.chassis_levels);
        write_levels("wreck", c.broken_levels);
        Profile p = car_test::drivable_profile();
        p.set_text("properties", "broken_chassis_mesh", "wreck");
        w.add_profile("buggy", p);
        auto first = w.load("buggy");
        auto second = w.load("buggy");
        for (Car* car : {first.get(), second.get()}) {
            const Car::State& s = state(*car);
            EXPECT_TRUE(s.model_root_active);
            EXPECT_EQ(s.model_root.parent(), s.chassis_object);
            EXPECT_TRUE(s.model_root.manager_flag) << "the car draws it, not the manager's sorted pass";
            EXPECT_EQ(std::count(w.manager().object_list.begin(), w.manager().object_list.end(), &s.model_root), 1);
            const auto& chassis = dynamic_cast<const LODObject3D&>(*s.chassis_object);
            ASSERT_EQ(s.model_root.levels().size(), c.chassis_levels.size());
            std::size_t copies = 0;
            for (std::size_t i = 0; i < c.blended.size(); ++i) {
                const ModelLocation& level = *s.model_root.levels()[i];
                qrn::Model* intact = chassi(*chassis.levels()[i]);
                if (c.blended[i] == 0) {
                    EXPECT_TRUE(level.renderables.empty()) << "level " << i;
                    continue;
                }
                ASSERT_EQ(level.renderables.size(), 1u) << "level " << i;
                ASSERT_EQ(level.animatables.size(), 1u);
                auto* copy = dynamic_cast<qrn::Model*>(level.renderables[0]);
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy, s.blend_models.at(copies));
                EXPECT_NE(copy, intact);
                EXPECT_EQ(copy->parent(), &s.model_root);
                EXPECT_TRUE(copy->is_visible());
                EXPECT_FALSE(intact->is_visible());
                ASSERT_FALSE(copy->batches().empty());
                for (const qrn::RenderBatch& batch : copy->batches())
                    EXPECT_EQ(batch.streams.front(), s.deformers.at(copies));
                EXPECT_NE(intact->batches().front().streams.front(), s.deformers.at(copies));
                EXPECT_EQ(s.deformers[copies]->lattice_value(2, 2, 2), 0.0f);
                ++copies;
            }
            EXPECT_EQ(s.blend_models.size(), copies);
            EXPECT_EQ(s.deformers.size(), copies);
        }
        if (!state(*first).blend_models.empty())
            EXPECT_NE(state(*first).blend_models[0], state(*second).blend_models[0]);
    }
}

TEST(CarModels, ABlendCarLeavesTheManagerWithNothingOfItsWhenDestroyed)
{
    ModelCarWorld w;
    w.write_wheels();
    w.write_model("buggy", "chassis-a.QUORIN", box("chassi", "200 60 100") + kBoxes);
    w.write_model("buggy", "wreck-a.QUORIN", box("chassi", "150 50 90"));
    Profile p = car_test::drivable_profile();
    p.set_text("properties", "broken_chassis_mesh", "wreck");
    w.add_profile("buggy", p);
    const std::size_t before = w.manager().object_list.size();
    auto car = w.load("buggy");
    EXPECT_EQ(w.manager().object_list.size(), before + 7);  // wheels, chassis, wreck and model_root
    car->step(1.0f / 64.0f, 0.0f);
    car->post_update();
    car.reset();
    EXPECT_EQ(w.manager().object_list.size(), before);
    for (const ObjectSlot& slot : w.manager().slots) EXPECT_FALSE(slot.in_use);
}

TEST(CarModels, AWreckMeshOfAnotherVertexCountEndsTheLoad)
{
    ModelCarWorld w;
    w.write_wheels();
    w.write_model("buggy", "chassis-a.QUORIN", box("chassi", "200 60 100"));
    w.write_model("buggy", "wreck-a.QUORIN",
                  "  <model name=\"chassi\" primitive=\"grid\" size=\"10 10\" columns=\"3\" rows=\"3\" "
                  "materials=\"m\"/>\n");
    Profile p = car_test::drivable_profile();
    p.set_text("properties", "broken_chassis_mesh", "wreck");
    w.add_profile("buggy", p);
    const std::size_t before = w.manager().object_list.size();
    EXPECT_ANY_THROW(w.load("buggy"));
    EXPECT_EQ(w.manager().object_list.size(), before) << "the failed car's objects went with it";
}

}  // namespace
