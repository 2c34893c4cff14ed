#pragma once

#include <string>
#include <vector>

namespace qrn::tools {

// The checks of a made data set's gameplay files, one finding a line, empty
// when all is well.

// One weapon property file's bytes: LF line ends only (a CR would stay in
// rest-of-line values such as the projectile type), every line "<key>: <value>"
// with exactly one blank after the colon and no trailing blank or tab, and a
// line end after the last line.
std::vector<std::string> check_weapon_properties_text(const std::string& file, const std::string& bytes);

// Every name one gameplay file gives another must exist: the projectile
// file's linked files, ammunition types and effects; the effect file's six
// fixed names, halo images, sounds and linked files; the pickups' models,
// effects, ammunition types and projectiles; each weapon's property file
// (the rule above), projectile type, cartridge case, models and flash
// models; each fort file's turret weapons, parts and death projectiles; each
// car's profile, models, shadow, radar icon, sounds, effects, pickups,
// weapons and the projectiles and effects its body's spawn points name; and
// the car types the in-game and settings profiles name. Needs the engine
// context's class registry (it loads model files).
std::vector<std::string> check_gameplay_names(const std::string& data_root);

}  // namespace qrn::tools
