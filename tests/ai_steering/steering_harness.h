#pragma once

#include <algorithm>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "Source/GameWorld/GameWorld.h"
#include "Source/Shell/script_database.h"
#include "Source/ai/AIProfile.h"
#include "Source/ai/ObstacleMap.h"
#include "Source/ai/SteeringOwner.h"
#include "Source/ai/SteeringSet.h"
#include "Source/ai/WaypointGraph.h"
#include "Source/ai/WaypointPaths.h"
#include "tests/ai/nav_test_util.h"
#include "tests/fakes/Car/FakeCar.h"
#include "tests/fakes/Car/FakeCarController.h"

// A headless scene for the steering: the test world with a fake object
// manager, an obstacle map and a waypoint graph built from test data, and
// computer drivers whose cars a kinematic double moves on flat ground.
namespace steering_test {

// One degree in radians.
inline constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;

// World point of the middle of cell (column, row) of the scene's grid.
inline qrn::Vector3 cell(int column, int row) { return {nav_test::cell_x(column), 0.0f, nav_test::cell_z(row)}; }

// The owner of a steering set in tests: a fake computer driver with a
// profile, a list of known targets, a threat and a bounding radius.
class TestOwner : public SteeringOwner {
public:
    TestOwner(FakeAIDriver& driver, const AIProfile& profile) : profile_(profile), driver_(&driver) {}
    CarController& controller() override { return *driver_; }
    const AIProfile& profile() const override { return profile_; }
    const std::vector<ObjectHandle>& known_targets() const override { return known; }
    bool knows_target(const Target& target) const override
    {
        return std::find(known.begin(), known.end(), target.handle()) != known.end();
    }
    ObjectHandle threat() const override { return threat_handle; }
    float bounding_radius() const override { return radius; }
    const WaypointPaths* waypoint_paths() const override { return paths; }

    AIProfile profile_;
    std::vector<ObjectHandle> known;
    ObjectHandle threat_handle = 0;
    float radius = 200.0f;
    const WaypointPaths* paths = nullptr;

private:
    FakeAIDriver* driver_;
};

// A target that is no car (a fort part): fixed position, no velocity.
class StaticTarget : public Target {
public:
    StaticTarget(GameWorld* world, qrn::Vector3 at, float radius = 300.0f);
    const qrn::Vector3* position() const override { return &at_; }
    const qrn::Matrix* transform() const override { return &matrix_; }
    const qrn::Vector3* velocity() const override { return &velocity_; }
    float speed() const override { return 0.0f; }
    float radius() const override { return radius_; }
    Clan* clan() const override { return nullptr; }
    bool is_hostile(Target*) const override { return true; }

private:
    qrn::Vector3 at_;
    qrn::Vector3 velocity_;
    qrn::Matrix matrix_;
    float radius_;
};

// The world matrix of a car on flat ground facing heading (radians from +x
// toward +z): rows forward, side, up, position.
qrn::Matrix pose(const qrn::Vector3& at, float heading);

// Places a driver and its car at `at`, facing heading, moving forward at speed.
void place(CarController& driver, const qrn::Vector3& at, float heading, float speed = 0.0f);
// The same with an explicit velocity (the car still faces heading).
void place(CarController& driver, const qrn::Vector3& at, float heading, const qrn::Vector3& velocity);

// The car's controls after one steering step.
struct TraceEntry {
    qrn::Vector3 force;
    float steering = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    bool handbrake = false;
    qrn::Vector3 position;
};

// One computer driver of the scene with its steering set and its car's motion.
struct Driver {
    FakeAIDriver* driver = nullptr;  // owned by the play field
    std::unique_ptr<TestOwner> owner;
    std::unique_ptr<SteeringSet> steering;
    float heading = 0.0f;
    float speed = 0.0f;  // signed: negative while reversing
    std::vector<TraceEntry> trace;
};

class Scene {
public:
    // A world of width x height cells of 250 units, all free.
    explicit Scene(int width = 64, int height = 64);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    GameWorld& world() { return *world_; }
    ScriptDatabase& settings() { return settings_; }
    ObstacleMap& map() { return map_; }
    WaypointGraph& graph() { return graph_; }
    WaypointPaths& paths() { return paths_; }

    // Replaces the obstacle map by one with these (column, row) cells blocked.
    void block_cells(const std::vector<std::pair<int, int>>& cells);
    // Loads a waypoint graph of these nodes (positions in cells, z counted
    // from the last row as the ".wp" file has it).
    void load_graph(const std::vector<nav_test::GraphNode>& nodes);
    // Adds waypoint `index` of path `letter` ('a'..'y') at ground point (x, z).
    void add_waypoint(char letter, int index, float x, float z);

    // A computer driver with the profile block "profile" (values from the
    // settings store), placed at `at` facing heading.
    Driver& add_driver(const qrn::Vector3& at, float heading, float radius = 200.0f);
    // A plain driver (a car to pursue or avoid), placed at `at` facing heading.
    FakeAIDriver& add_target_car(const qrn::Vector3& at, float heading, float radius = 200.0f);

    void set_time(float seconds);
    float time() const;

    // One steering step of every driver, then the kinematic double moves each
    // car for dt seconds from its controls; the game time advances by dt.
    void step(float dt = 0.05f);
    // Lets each driver see the cars in straight sight over the obstacle map.
    void update_sight();

    std::vector<std::unique_ptr<Driver>>& drivers() { return drivers_; }

private:
    void move(Driver& d, float dt);

    int width_;
    int height_;
    std::unique_ptr<GameWorld> world_;
    ScriptDatabase settings_;
    ObstacleMap map_;
    WaypointGraph graph_;
    WaypointPaths paths_;
    std::vector<std::unique_ptr<Driver>> drivers_;
};

}  // namespace steering_test
