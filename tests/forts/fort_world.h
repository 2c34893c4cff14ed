#pragma once

// A map for forts: a data tree written by the test and entered as the
// working folder, and the weapon objects' test field (test world, fake object
// manager and terrain) whose object manager makes drawn and collision objects
// from the model files the test wrote. Fort files are written as model files
// whose objects carry the part texts.

#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Object/weapons/Fort.h"
#include "tests/guns/gun_field.h"
#include "tests/weapon_objects/weapon_field.h"

namespace fort_test {

// One object of a fort file: its name, node text, position and rotation (degrees about x, y, z).
struct Part {
    std::string name;
    std::string text;
    std::string position = "0 0 0";
    std::string rotation = "0 0 0";
};

// The bytes of a fort file holding parts, in order.
std::string fort_file(const std::vector<Part>& parts);

// The tower weapon the fort turrets of these tests carry: projectile type
// `projectile`, base limits of +-base_limit degrees, 20 shots a second.
std::string turret_properties(float base_limit = 90.0f, const std::string& projectile = "shell");

struct FortWorld {
    gun_test::WeaponTree tree;
    weapon_test::Field field;

    FortWorld();

    // Writes a tower weapon (property file, barrel with one muzzle, base with its pivot).
    void turret(const std::string& name, const std::string& properties);
    // Writes a part model of the fort folder "outposts": one box of the size.
    void part_model(const std::string& name, const std::string& size = "100 100 100");
    // Writes the fort file "outposts\<file>".
    void fort(const std::string& file, const std::vector<Part>& parts);
    // Indexes the folders written so far.
    void index() { tree.index(); }
    void set_time(float t) { field.set_time(t, 1.0f / 64.0f); }

    // Loads the fort file into a new fort at transform below parent (null: on the terrain).
    std::unique_ptr<Fort> load(const std::string& file, const qrn::Matrix& transform = qrn::Matrix::identity(),
                               Clan* clan = nullptr, qrn::Object3D* parent = nullptr);
    Clan* clan(const std::string& name) { return field.world.playfield().clan_by_name(name); }
    // Names of the models asked of the object manager below folder, in order.
    std::vector<std::string> created(const std::string& folder);
};

}  // namespace fort_test
