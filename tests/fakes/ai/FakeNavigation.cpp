#include "tests/fakes/ai/FakeNavigation.h"

#include <stdexcept>

ObstacleMap::ObstacleMap() : state_(std::make_unique<State>()) {}
ObstacleMap::~ObstacleMap() = default;

void ObstacleMap::load(qrn::Archive&, const TerrainBlock* heightmap, std::pair<float, float> world_size)
{
    state_->log.add("load", heightmap, world_size.first, world_size.second);
}

void ObstacleMap::load(qrn::Archive&, int width, int height, std::pair<float, float> world_size)
{
    state_->log.add("load_size", width, height, world_size.first, world_size.second);
}

bool ObstacleMap::blocked(float, float) const { return false; }
bool ObstacleMap::blocked_cell(int, int) const { return false; }
float ObstacleMap::distance_at(float, float) const { return 0.0f; }
qrn::Vector3 ObstacleMap::gradient_at(float, float) const { return {0.0f, 1.0f, 0.0f}; }
qrn::Vector3 ObstacleMap::gradient_at_cell(int) const { return {0.0f, 1.0f, 0.0f}; }
bool ObstacleMap::line_clear(float, float, float, float) const { return true; }
bool ObstacleMap::corridor_clear(float, float, float, float, float) const { return true; }
int ObstacleMap::width() const { return 0; }
int ObstacleMap::height() const { return 0; }

WaypointGraph::WaypointGraph() : state_(std::make_unique<State>()) {}
WaypointGraph::~WaypointGraph() = default;

void WaypointGraph::load(qrn::Archive* archive, std::pair<float, float> world_size, ObstacleMap&)
{
    state_->log.add("load", archive, world_size.first, world_size.second);
    if (archive == nullptr) throw std::runtime_error("missing .wp-file");
}

std::vector<qrn::Vector3> WaypointGraph::find_path(const qrn::Vector3&, const qrn::Vector3&) const { return {}; }

bool WaypointGraph::find_path(float, float, float, float, std::vector<std::int16_t>& path) const
{
    path.clear();
    return false;
}

const WaypointNode& WaypointGraph::node(int) const
{
    static const WaypointNode blank;
    return blank;
}

int WaypointGraph::node_count() const { return 0; }
int WaypointGraph::edge_count() const { return 0; }

WaypointPaths::WaypointPaths() : state_(std::make_unique<State>()) {}
WaypointPaths::~WaypointPaths() = default;

void WaypointPaths::add_waypoint(qrn::Object3D* node, ObjectManager* objects, Landscape* landscape)
{
    state_->log.add("add_waypoint", node, objects, landscape);
}

bool WaypointPaths::check_complete()
{
    state_->log.add("check_complete");
    return state_->complete;
}

const qrn::Vector3* WaypointPaths::waypoint(int, int) const { return nullptr; }
int WaypointPaths::waypoint_count(int) const { return 0; }

const std::vector<qrn::Vector3>& WaypointPaths::path(int letter_index) const
{
    if (letter_index < 0 || letter_index >= kPaths) throw std::runtime_error("illegal waypoint name");
    static const std::vector<qrn::Vector3> empty;
    return empty;
}

bool WaypointPaths::is_unset(const qrn::Vector3&) { return false; }

namespace fake_navigation {

CallLog& avoid_log()
{
    static CallLog calls;
    return calls;
}

}  // namespace fake_navigation

AvoidDummy* AvoidDummy::create(qrn::Object3D* node, bool from_level)
{
    fake_navigation::avoid_log().add("create", node, from_level);
    return nullptr;
}
