#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Source/ai/SteeringSet.h"
#include "tests/ai_steering/steering_harness.h"

namespace {

using steering_test::cell;
using steering_test::Driver;
using steering_test::Scene;

float ground_distance(const qrn::Vector3& a, const qrn::Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST(SteeringScenario, APursuerDrivesRoundABlockedSquareToItsTarget)
{
    Scene scene;
    // A square of 12 x 12 blocked cells between the pursuer and its target.
    std::vector<std::pair<int, int>> square;
    for (int row = 26; row <= 37; ++row)
        for (int column = 26; column <= 37; ++column) square.emplace_back(column, row);
    scene.block_cells(square);
    // The graph's nodes at the square's corners, linked round it.
    auto corner = [](int column, int row, std::vector<std::pair<std::uint32_t, float>> edges) {
        return nav_test::GraphNode{column + 0.5f, 62.5f - row, std::move(edges), -1};
    };
    scene.load_graph({corner(22, 22, {{1, 20.0f}, {3, 20.0f}}), corner(42, 22, {{0, 20.0f}, {2, 20.0f}}),
                      corner(42, 42, {{1, 20.0f}, {3, 20.0f}}), corner(22, 42, {{2, 20.0f}, {0, 20.0f}})});
    scene.settings().setValue("profile", "driving_skill", 1.0f);
    scene.settings().setValue("profile", "respect_for_black_distance", 2.0f);
    scene.settings().setValue("profile", "respect_for_black_speedmul", 1.0f);
    scene.set_time(10.0f);

    FakeAIDriver& target = scene.add_target_car(cell(46, 32), 0.0f);
    Driver& d = scene.add_driver(cell(18, 32), 0.0f);
    d.steering->pursuit().target = target.handle();
    d.steering->pursuit().keep_distance = 0.0f;
    d.steering->active().add(&d.steering->pursuit());
    d.steering->active().add(&d.steering->avoid_steep());

    bool used_graph = false;
    int steps = 0;
    constexpr int kMostSteps = 1200;  // one minute of steering at 20 steps a second
    while (steps < kMostSteps && ground_distance(*d.driver->position(), *target.position()) >= 1500.0f) {
        scene.update_sight();
        scene.step();
        used_graph = used_graph || d.steering->path_mode();
        ++steps;
        const qrn::Vector3& at = *d.driver->position();
        ASSERT_FALSE(scene.map().blocked(at.x, at.z)) << "on blocked ground at step " << steps;
    }
    ASSERT_LT(steps, kMostSteps) << "never came within 1500";
    ASSERT_GE(steps, 2);
    EXPECT_TRUE(used_graph);
    // The trace holds every step's controls.
    ASSERT_EQ(d.trace.size(), static_cast<std::size_t>(steps));
    // The first step finds the path and adds nothing; the next ones drive along it.
    EXPECT_EQ(d.trace[0].force, qrn::Vector3{});
    EXPECT_GE(d.trace[1].force.length(), 6000.0f - 1.0f);
    for (const auto& entry : d.trace) {
        EXPECT_LE(std::fabs(entry.steering), 0.45f + 1e-6f);
        EXPECT_LE(std::fabs(entry.throttle), 1.0f);
    }
}

TEST(SteeringScenario, ACarOrderedAlongALetteredPathPassesEachWaypointInOrder)
{
    Scene scene;
    const qrn::Vector3 waypoints[] = {{4000, 0, -4000}, {12000, 0, -4000}, {12000, 0, -12000}, {4000, 0, -12000}};
    for (int i = 0; i < 4; ++i) scene.add_waypoint('c', i, waypoints[i].x, waypoints[i].z);
    scene.settings().setValue("profile", "driving_skill", 0.8f);
    Driver& d = scene.add_driver({2000, 0, -4000}, 0.0f);
    d.driver->set_path(2);
    d.steering->path_following().restart(false);
    d.steering->active().add(&d.steering->path_following());
    d.steering->active().add(&d.steering->avoid_steep());
    const float radius = d.steering->waypoint_radius_fallback();

    int steps = 0;
    while (steps < 2000 && !d.steering->path_following().path_finished()) {
        scene.step();
        ++steps;
    }
    ASSERT_TRUE(d.steering->path_following().path_finished()) << "the lap took more than 2000 steps";

    // The step at which each waypoint was first passed within the radius, in order.
    int previous = -1;
    for (int i = 0; i < 4; ++i) {
        int first = -1;
        for (int k = previous + 1; k < static_cast<int>(d.trace.size()); ++k) {
            if (ground_distance(d.trace[static_cast<std::size_t>(k)].position, waypoints[i]) < radius) {
                first = k;
                break;
            }
        }
        ASSERT_GE(first, 0) << "waypoint " << i << " not passed after waypoint " << i - 1;
        previous = first;
    }
    EXPECT_EQ(d.steering->path_following().waypoint_index(), 0);
}

}  // namespace
