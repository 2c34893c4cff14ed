#include "Source/ai/WaypointPaths.h"

#include <array>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/scene/object3d.h"
#include "platform/ui/message_box.h"

namespace {

constexpr float kUnset = std::numeric_limits<float>::max();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

struct WaypointPaths::State {
    std::array<std::vector<qrn::Vector3>, kPaths> paths;
};

WaypointPaths::WaypointPaths() : state_(std::make_unique<State>()) {}
WaypointPaths::~WaypointPaths() = default;

void WaypointPaths::add_waypoint(qrn::Object3D* node, ObjectManager*, Landscape*)
{
    if (node == nullptr) return;
    const std::string name = node->name();
    if (name.rfind("wp_", 0) != 0) return;
    if (name.size() < 6) throw std::runtime_error("Bad wp-name");
    if (name[3] < 'a' || name[3] > 'z') throw std::runtime_error("Bad wp-name (3) no Capitals");
    if (!is_digit(name[4])) throw std::runtime_error("Bad wp-number (4)");
    if (!is_digit(name[5])) throw std::runtime_error("Bad wp-number (5)");
    const int letter = name[3] - 'a';
    // 25 paths: 'z' passes the name rules but names none.
    if (letter >= kPaths) throw std::runtime_error("Bad wp-name (3) no path z");
    const auto number = static_cast<std::size_t>((name[4] - '0') * 10 + (name[5] - '0'));
    std::vector<qrn::Vector3>& path = state_->paths[letter];
    if (path.size() <= number) path.resize(number + 1, qrn::Vector3{kUnset, 0.0f, kUnset});
    const qrn::Vector3& p = node->position();
    path[number] = {p.x, 0.0f, -p.y};
}

bool WaypointPaths::check_complete()
{
    for (int letter = 0; letter < kPaths; ++letter) {
        const std::vector<qrn::Vector3>& path = state_->paths[letter];
        for (std::size_t i = 0; i < path.size(); ++i) {
            if (!is_unset(path[i])) continue;
            char text[16];
            std::snprintf(text, sizeof text, "wp_%c%02d", 'a' + letter, static_cast<int>(i));
            ui::MessageBoxA(nullptr, text, "MissingWaypoint", ui::MB_OK);
            return false;
        }
    }
    return true;
}

const qrn::Vector3* WaypointPaths::waypoint(int letter_index, int index) const
{
    if (letter_index < 0 || letter_index >= kPaths || index < 0) return nullptr;
    const std::vector<qrn::Vector3>& path = state_->paths[letter_index];
    return static_cast<std::size_t>(index) < path.size() ? &path[index] : nullptr;
}

int WaypointPaths::waypoint_count(int letter_index) const
{
    if (letter_index < 0 || letter_index >= kPaths) return 0;
    return static_cast<int>(state_->paths[letter_index].size());
}

const std::vector<qrn::Vector3>& WaypointPaths::path(int letter_index) const
{
    if (letter_index < 0 || letter_index >= kPaths) throw std::runtime_error("illegal waypoint name");
    return state_->paths[letter_index];
}

bool WaypointPaths::is_unset(const qrn::Vector3& point) { return point.x == kUnset && point.z == kUnset; }
