#pragma once

#include <memory>
#include <string>

namespace qrn {
class Archive;
}

// Which loader reads a property file: the two gun kinds read different keys.
enum class GunKind { FixedCannon, Tower };

// The values of a weapon's "properties.txt". Angles are in radians, range and
// near in world units (the file gives hundreds).
struct GunProperties {
    std::string projectile_type;
    std::string jacket_type;
    std::string alt_jacket_type;
    bool has_jacket = false;
    bool has_alt_jacket = false;
    bool has_alt_recoil = false;
    float recoil = 0.0f;
    float alt_recoil = 0.0f;
    float gun_force = 0.0f;
    float gun_force_length = 0.0f;
    float shot_interval = 0.0f;
    float range = 300.0f;  // hundreds until read_gun_properties returns
    float near = 10.0f;
    int burst = -1;
    float burst_delay = 0.0f;
    // Fixed cannons: the case spread and the aiming cone.
    float x_angle = 0.0f;
    float y_angle = 0.0f;
    float x_limit = 0.0f;
    float y_limit = 0.0f;
    // Towers: turning speeds per update and limits.
    float base_speed = 0.0f;
    float base_maxangle = 0.0f;
    float base_minangle = 0.0f;
    float gun_speed = 0.0f;
    float gun_maxangle = 0.0f;
    float gun_minangle = 0.0f;
    // Tangent of the aiming half-angle for the AI queries.
    float cone_tan = 0.0f;
};

// The longest word a property file may hold; a longer one fails the load.
inline constexpr std::size_t kMaxPropertyWord = 767;

// Reads every line of archive with the keys of kind (a key repeated: the last
// counts; an unreadable value leaves the field). Throws std::runtime_error
// naming the file for a word longer than kMaxPropertyWord.
GunProperties read_gun_properties(qrn::Archive& archive, GunKind kind);

// The weapon folder of name ("data\...\<name>\"); throws std::runtime_error
// "Couldn´t find <name> (local)" when the data-file index has none.
std::string weapon_folder(const std::string& name);

// The weapon's property file: a copy fetched from the server in a network
// client game, else opened read-only from the folder; holder owns either. Throws std::runtime_error "Couldn´t find <name> (local)"
// or "(network)" when there is none.
qrn::Archive* open_gun_properties(const std::string& name, const std::string& folder,
                                  std::unique_ptr<qrn::Archive>& holder);

// True in a network session where this program does not host.
bool network_client();

// The gun type of a local property file: the word after the word "gun_type:",
// "(none)" without one. Throws std::runtime_error naming the file for a word
// longer than kMaxPropertyWord.
std::string read_local_gun_type(qrn::Archive& archive);
// The gun type of a file sent by the server: the rest of the first line that
// begins with "gun_type: "; empty without one.
std::string read_network_gun_type(qrn::Archive& archive);

// A property file opened read-only, or null when it cannot be opened.
std::unique_ptr<qrn::Archive> open_local_properties(const std::string& path);
