#pragma once

// A map for forts: the gun field's data tree, test world and fake object
// manager, whose object manager now also makes collision objects from the
// model files the test wrote; fort files are written as model files whose
// objects carry the part texts.

#include <memory>
#include <string>
#include <vector>

#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/weapons/Fort.h"
#include "tests/guns/gun_field.h"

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

// The fake projectile manager makes recording producers for these types.
void allow_producers(ProjectileManager& projectiles, const std::vector<std::string>& types);
// The type of a producer the fake made; empty for null.
std::string producer_type(const ProjectileProducer* producer);
// The shots a recording producer took.
std::vector<ProjectileShot> shots_of(const ProjectileProducer* producer);
// The shots of every live producer firing for owner.
std::size_t shots_by(ProjectileManager& projectiles, ObjectHandle owner);
// Forgets (deletes) every producer the fake made, so that releasing one is refused.
void forget_producers(ProjectileManager& projectiles);
// How many releases the fake manager refused.
std::size_t refused_releases(ProjectileManager& projectiles);

// The tower weapon every fort turret of these tests carries, with base
// limits of +-base_limit degrees and 20 shots a second.
std::string turret_properties(float base_limit = 90.0f);

struct FortField : gun_test::GunField {
    FortField();

    // Writes a tower weapon (property file, barrel with one muzzle, base with its pivot).
    void turret(const std::string& name, const std::string& properties);
    // Writes a part model of the fort folder "outposts": one box of the size.
    void part_model(const std::string& name, const std::string& size = "100 100 100");
    // Writes the fort file "outposts\<file>".
    void fort(const std::string& file, const std::vector<Part>& parts);

    // Loads the fort file into a new fort at transform below parent (null: on the terrain).
    std::unique_ptr<Fort> load(const std::string& file, const qrn::Matrix& transform = qrn::Matrix::identity(),
                               Clan* clan = nullptr, qrn::Object3D* parent = nullptr);
    Clan* clan(const std::string& name) { return field.world.playfield().clan_by_name(name); }
    // Names of the models asked of the object manager below folder, in order.
    std::vector<std::string> created(const std::string& folder);
};

}  // namespace fort_test
