#pragma once

// A map for mounted guns: the weapon data tree written by the test and
// entered as the working folder, the weapon objects' test field (test world,
// fake object manager, real weapon pool, fake projectile manager with its
// recording producers) whose object manager loads the test's models, and a
// rack node that carries the guns.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Source/InGame/Object/weapons/MountedGun.h"
#include "Source/Landscape/WorldObjects.h"
#include "tests/fakes/Car/FakeCarController.h"
#include "tests/weapon_objects/weapon_field.h"
#include "tests/world_objects/world_support.h"

namespace gun_test {

// Lets the fake projectile manager make recording producers of type "shell".
void allow_shells(ProjectileManager& projectiles);

// The vector of a logged argument "(x, y, z)".
inline qrn::Vector3 vector_of(const std::string& text)
{
    qrn::Vector3 v;
    EXPECT_EQ(std::sscanf(text.c_str(), "(%f, %f, %f)", &v.x, &v.y, &v.z), 3) << text;
    return v;
}

// A model node of the scene language; rotation in degrees about x, y, z.
inline std::string node(const std::string& name, const std::string& text, const std::string& position,
                        const std::string& rotation = "0 0 0")
{
    return "  <model name=\"" + name + "\" primitive=\"box\" size=\"1 1 1\" position=\"" + position + "\" rotation=\"" +
           rotation + "\" materials=\"m\"><text>" + text + "</text></model>\n";
}

inline std::string scene(const std::string& nodes)
{
    return "<scene>\n  <material name=\"m\"/>\n  <model name=\"body\" primitive=\"box\" size=\"2 2 2\" "
           "materials=\"m\"/>\n" +
           nodes + "</scene>\n";
}

// The local player's driver, known by its class id.
class PlayerDriver : public FakeDriver {
public:
    using FakeDriver::FakeDriver;
    bool is_a(std::uint32_t id) const override { return id == class_id::InteractiveController || FakeDriver::is_a(id); }
};

// The data folder written by a test, entered as the working folder while it lives.
class WeaponTree {
public:
    WeaponTree() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
    ~WeaponTree() { std::filesystem::current_path(previous_); }
    WeaponTree(const WeaponTree&) = delete;
    WeaponTree& operator=(const WeaponTree&) = delete;
    void write(const std::string& relative, const std::string& bytes) const { folder_.write(relative, bytes); }
    // Indexes the folders written so far.
    void index() { index_ = std::make_unique<DataFileIndex>("data"); }

private:
    corvane_test::TempFolder folder_;
    std::filesystem::path previous_;
    std::unique_ptr<DataFileIndex> index_;
};

struct GunField {
    WeaponTree tree;
    weapon_test::Field field;
    qrn::Object3D rack;

    GunField()
    {
        field.context.jacket = false;
        allow_shells(field.projectiles);
        // Models come from the files the test wrote, by the path asked for.
        field.objects().factories[class_id::LODObject3D] = [this]() -> qrn::Object3D* {
            const Call& call = field.objects().log.calls().back();
            auto model = std::make_unique<LODObject3D>();
            if (!model->load_model("", call.args.at(1), nullptr)) return nullptr;
            return model.release();
        };
        rack.update_transforms();
    }

    // Writes the weapon's property file and gun model (and any further model files).
    void weapon(const std::string& name, const std::string& properties, const std::string& gun_nodes)
    {
        tree.write("data/graphics/weapons/" + name + "/properties.txt", properties);
        tree.write("data/graphics/weapons/" + name + "/gun-a.QUORIN", world_test::model_bytes(scene(gun_nodes)));
    }
    void model(const std::string& weapon, const std::string& file, const std::string& nodes)
    {
        tree.write("data/graphics/weapons/" + weapon + "/" + file + "-a.QUORIN", world_test::model_bytes(scene(nodes)));
    }
    void index() { tree.index(); }

    void set_time(float t) { field.set_time(t, 1.0f / 64.0f); }
};

}  // namespace gun_test
