#include "Source/InGame/Object/weapons/GunProperties.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <stdexcept>
#include <string_view>

#include "Source/Multiplayer/ConnectionManager.h"
#include "Source/Multiplayer/Server.h"
#include "Source/Shell/data_file_index.h"
#include "engine/io/archive.h"
#include "engine/io/file_data_store.h"

namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
constexpr float kRightAngle = std::numbers::pi_v<float> / 2.0f;
constexpr float kNever = 1.0e10f;

[[noreturn]] void too_long(const qrn::Archive& archive)
{
    throw std::runtime_error("Weapon properties " + archive.name() + ": a word is longer than " +
                             std::to_string(kMaxPropertyWord) + " characters");
}

bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The word starting at or after from (whitespace-delimited); from moves past it.
std::string_view next_word(std::string_view line, std::size_t& from)
{
    while (from < line.size() && is_blank(line[from])) ++from;
    const std::size_t start = from;
    while (from < line.size() && !is_blank(line[from])) ++from;
    return line.substr(start, from - start);
}

bool starts_with_key(const std::string& line, std::string_view key) { return line.compare(0, key.size(), key) == 0; }

// The value of a key read one character after the key (its separator skipped).
const char* after_separator(const std::string& line, std::string_view key)
{
    return line.size() > key.size() ? line.c_str() + key.size() + 1 : "";
}

void scan_float(const char* text, float& field) { std::sscanf(text, "%f", &field); }

// Form A: "%f" one character after the key.
bool read_a(const std::string& line, std::string_view key, float& field)
{
    if (!starts_with_key(line, key)) return false;
    scan_float(after_separator(line, key), field);
    return true;
}

bool read_a(const std::string& line, std::string_view key, int& field)
{
    if (!starts_with_key(line, key)) return false;
    std::sscanf(after_separator(line, key), "%d", &field);
    return true;
}

// Form A for strings: the whole rest of the line.
bool read_rest(const std::string& line, std::string_view key, std::string& field)
{
    if (!starts_with_key(line, key)) return false;
    field = after_separator(line, key);
    return true;
}

// Form B: the second whitespace-delimited word.
std::string_view second_word(const std::string& line, const qrn::Archive& archive)
{
    std::size_t from = 0;
    if (next_word(line, from).size() > kMaxPropertyWord) too_long(archive);
    const std::string_view word = next_word(line, from);
    if (word.size() > kMaxPropertyWord) too_long(archive);
    return word;
}

bool read_b(const std::string& line, std::string_view key, float& field, const qrn::Archive& archive)
{
    if (!starts_with_key(line, key)) return false;
    const std::string word(second_word(line, archive));
    scan_float(word.c_str(), field);
    return true;
}

bool read_b(const std::string& line, std::string_view key, std::string& field, const qrn::Archive& archive)
{
    if (!starts_with_key(line, key)) return false;
    const std::string_view word = second_word(line, archive);
    if (word.empty()) return true;
    field = word;
    return true;
}

// An angle in degrees: converted also when the value is unreadable.
bool read_angle(const std::string& line, std::string_view key, float& field)
{
    if (!read_a(line, key, field)) return false;
    field *= kDegrees;
    return true;
}

void read_rate(const std::string& line, GunProperties& p)
{
    // The stored interval stands in for an unreadable rate.
    float rate = p.shot_interval;
    if (!read_a(line, "rate_of_fire:", rate)) return;
    p.shot_interval = rate == 0.0f ? kNever : 1.0f / rate;
}

void read_common_tail(const std::string& line, GunProperties& p)
{
    read_rate(line, p);
    read_a(line, "range:", p.range);
    read_a(line, "near:", p.near);
    read_a(line, "burst:", p.burst);
    read_a(line, "burst_delay:", p.burst_delay);
}

void read_fixed_line(const std::string& line, GunProperties& p, const qrn::Archive& archive)
{
    if (read_b(line, "x-angle:", p.x_angle, archive)) {
        p.x_angle *= kDegrees;
        p.x_limit = p.x_angle / kRightAngle;
    }
    if (read_b(line, "y-angle:", p.y_angle, archive)) {
        p.y_angle *= kDegrees;
        p.y_limit = p.y_angle / kRightAngle;
    }
    std::string mesh;
    read_b(line, "mesh:", mesh, archive);
    read_a(line, "recoil:", p.recoil);
    read_a(line, "gun_force:", p.gun_force);
    read_a(line, "gun_force_length:", p.gun_force_length);
    read_rest(line, "projectile_type:", p.projectile_type);
    if (read_b(line, "jacket_type:", p.jacket_type, archive)) p.has_jacket = true;
    read_common_tail(line, p);
}

void read_tower_line(const std::string& line, GunProperties& p)
{
    read_a(line, "base_speed:", p.base_speed);
    read_angle(line, "base_maxangle:", p.base_maxangle);
    read_angle(line, "base_minangle:", p.base_minangle);
    read_a(line, "recoil:", p.recoil);
    if (read_a(line, "alt_recoil:", p.alt_recoil)) p.has_alt_recoil = true;
    read_a(line, "gun_speed:", p.gun_speed);
    read_angle(line, "gun_maxangle:", p.gun_maxangle);
    read_angle(line, "gun_minangle:", p.gun_minangle);
    read_a(line, "gun_force:", p.gun_force);
    read_a(line, "gun_force_length:", p.gun_force_length);
    read_rest(line, "projectile_type:", p.projectile_type);
    if (read_rest(line, "jacket_type:", p.jacket_type)) p.has_jacket = true;
    if (read_rest(line, "alt_jacket_type:", p.alt_jacket_type)) p.has_jacket = p.has_alt_jacket = true;
    read_common_tail(line, p);
}

}  // namespace

GunProperties read_gun_properties(qrn::Archive& archive, GunKind kind)
{
    GunProperties p;
    archive.set_position(0);
    std::string line;
    while (archive.position() < archive.size()) {
        // Lines lose their line end, a CR LF pair included.
        archive.read_line(line);
        if (kind == GunKind::FixedCannon)
            read_fixed_line(line, p, archive);
        else
            read_tower_line(line, p);
    }
    p.range *= 100.0f;
    p.near *= 100.0f;
    if (kind == GunKind::Tower) {
        p.cone_tan = 0.01f;
    } else {
        constexpr float kWidest = std::numbers::pi_v<float> / 3.0f;
        p.cone_tan = std::tan(std::fabs(p.x_angle) > kWidest ? kWidest : p.x_angle);
    }
    return p;
}

std::string weapon_folder(const std::string& name)
{
    std::string folder;
    if (!DataFileIndex::find_file("graphics\\weapons", name, folder) || folder.empty())
        throw std::runtime_error("Couldn\xb4t find " + name + " (local)");
    return folder;
}

bool network_client()
{
    const ConnectionManager* connection = ConnectionManager::instance();
    return connection != nullptr && connection->multiplayerActive() && Server::instance() == nullptr;
}

std::unique_ptr<qrn::Archive> open_local_properties(const std::string& path)
{
    auto store =
        std::make_unique<qrn::FileDataStore>(path, win32::OPEN_EXISTING, win32::GENERIC_READ, win32::FILE_SHARE_READ);
    if (!store->is_open()) return nullptr;
    const std::uint64_t size = store->size();
    if (size > 0xFFFFFFFFu) return nullptr;
    return std::make_unique<qrn::Archive>(path, std::move(store), 0, static_cast<std::uint32_t>(size), false);
}

qrn::Archive* open_gun_properties(const std::string& name, const std::string& folder,
                                  std::unique_ptr<qrn::Archive>& holder)
{
    const std::string path = folder + "properties.txt";
    if (network_client()) {
        // The fetched copy is the caller's, like a local file's.
        holder.reset(ConnectionManager::instance()->requestArchive(path));
        if (!holder) throw std::runtime_error("Couldn\xb4t find " + name + " (network)");
        return holder.get();
    }
    holder = open_local_properties(path);
    if (!holder) throw std::runtime_error("Couldn\xb4t find " + name + " (local)");
    return holder.get();
}

std::string read_local_gun_type(qrn::Archive& archive)
{
    archive.set_position(0);
    std::string line;
    bool take_next = false;
    while (archive.position() < archive.size()) {
        archive.read_line(line);
        std::size_t from = 0;
        for (std::string_view word = next_word(line, from); !word.empty(); word = next_word(line, from)) {
            if (word.size() > kMaxPropertyWord) too_long(archive);
            if (take_next) return std::string(word);
            take_next = word == "gun_type:";
        }
    }
    return "(none)";
}

std::string read_network_gun_type(qrn::Archive& archive)
{
    archive.set_position(0);
    std::string line;
    while (archive.position() < archive.size()) {
        archive.read_line(line);
        if (line.compare(0, 10, "gun_type: ") == 0) return line.substr(10);
    }
    return {};
}
