#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Source/ai/SteeringSet.h"
#include "tests/ai_steering/steering_harness.h"

namespace {

using nav_test::cell_x;
using nav_test::cell_z;
using steering_test::cell;
using steering_test::Driver;
using steering_test::Scene;

// A graph node in the middle of cell (column, row) of the 64 x 64 scene, with its edges.
nav_test::GraphNode node(int column, int row, std::vector<std::pair<std::uint32_t, float>> edges)
{
    return {column + 0.5f, 62.5f - row, std::move(edges), -1};
}

// A wall of blocked cells in column 32, rows 10 to 53; the driver stands west
// of it in cell (20, 32). Two graph nodes lead round its northern end:
// node 0 in cell (20, 5) and node 1 in cell (44, 5).
struct WallScene {
    Scene scene;
    Driver& d;
    const qrn::Vector3 east = cell(44, 32);  // behind the wall
    const qrn::Vector3 west = cell(10, 32);  // in plain sight
    std::unique_ptr<steering_test::StaticTarget> fort;  // behind the wall, never seen

    WallScene() : d(make())
    {
        std::vector<std::pair<int, int>> wall;
        for (int row = 10; row <= 53; ++row) wall.emplace_back(32, row);
        scene.block_cells(wall);
        scene.load_graph({node(20, 5, {{1, 24.0f}}), node(44, 5, {{0, 24.0f}})});
        scene.set_time(10.0f);
        fort = std::make_unique<steering_test::StaticTarget>(&scene.world(), east);
    }
    Driver& make() { return scene.add_driver(cell(20, 32), 0.0f); }
    SteeringSet& set() { return *d.steering; }
    bool go(const qrn::Vector3& point)
    {
        set().force().reset();
        return set().navigate(nullptr, &point);
    }
    bool go(const Target& target)
    {
        set().force().reset();
        return set().navigate(&target, nullptr);
    }
    qrn::Vector3 force() { return set().force().sum(); }
};

struct DetourCase {
    const char* name;
    std::function<void(WallScene&)> run;
};

const DetourCase kDetourCases[] = {
    {"both arguments null: false and nothing changes",
     [](WallScene& w) {
         w.set().reset_navigation();
         w.set().avoid_steep().disabled = true;
         EXPECT_FALSE(w.set().navigate(nullptr, nullptr));
         EXPECT_TRUE(w.set().force_search());
         EXPECT_TRUE(w.set().avoid_steep().disabled);
         EXPECT_EQ(w.force(), qrn::Vector3{});
     }},
    {"a car in a blocked cell of distance 3 escapes with 23 x 250 along the field",
     [](WallScene& w) {
         std::vector<std::pair<int, int>> north;
         for (int row = 0; row < 10; ++row)
             for (int column = 0; column < 64; ++column) north.emplace_back(column, row);
         w.scene.block_cells(north);
         steering_test::place(*w.d.driver, cell(20, 7), 0.0f);
         ASSERT_FLOAT_EQ(w.scene.map().distance_at(cell_x(20), cell_z(7)), 3.0f);
         EXPECT_TRUE(w.go(cell(44, 7)));
         EXPECT_NEAR(w.force().x, 0.0f, 0.01f);
         EXPECT_NEAR(w.force().z, -5750.0f, 0.01f);  // toward the free rows
         EXPECT_TRUE(w.set().avoid_steep().disabled);
         EXPECT_FALSE(w.set().path_mode() || w.set().track_mode());
     }},
    {"a blocked way that becomes clear resets every mode and enables AvoidSteep",
     [](WallScene& w) {
         EXPECT_TRUE(w.go(w.east));
         ASSERT_TRUE(w.set().path_mode());
         EXPECT_TRUE(w.set().avoid_steep().disabled);
         EXPECT_FLOAT_EQ(w.set().last_search_time(), 10.0f);
         EXPECT_FALSE(w.go(w.west));
         EXPECT_FALSE(w.set().path_mode() || w.set().track_mode() || w.set().force_search());
         EXPECT_EQ(w.set().last_search_time(), 0.0f);
         EXPECT_FALSE(w.set().avoid_steep().disabled);
         EXPECT_EQ(w.force(), qrn::Vector3{});
         w.set().reset_navigation();
         EXPECT_FALSE(w.go(w.west));
         EXPECT_FALSE(w.set().force_search());
     }},
    {"a failed path search answers blocked without a force and waits 8 s for the next",
     [](WallScene& w) {
         w.scene.load_graph({});
         EXPECT_TRUE(w.go(w.east));
         EXPECT_EQ(w.force(), qrn::Vector3{});
         EXPECT_FLOAT_EQ(w.set().last_search_time(), 10.0f);
         w.scene.set_time(17.9f);
         EXPECT_TRUE(w.go(w.east));
         EXPECT_FLOAT_EQ(w.set().last_search_time(), 10.0f);
         w.scene.set_time(18.1f);
         EXPECT_TRUE(w.go(w.east));
         EXPECT_FLOAT_EQ(w.set().last_search_time(), 18.1f);
         EXPECT_FALSE(w.set().path_mode());
     }},
    {"reset_navigation makes the next blocked call search at once",
     [](WallScene& w) {
         w.scene.load_graph({});
         EXPECT_TRUE(w.go(w.east));
         w.scene.load_graph({node(20, 5, {{1, 24.0f}}), node(44, 5, {{0, 24.0f}})});
         w.scene.set_time(12.0f);
         EXPECT_TRUE(w.go(w.east));
         EXPECT_FALSE(w.set().path_mode()) << "within 8 s of the last search";
         w.set().reset_navigation();
         w.scene.set_time(12.5f);
         EXPECT_TRUE(w.go(w.east));
         EXPECT_TRUE(w.set().path_mode());
         EXPECT_FALSE(w.set().force_search());
     }},
    {"a target that is a fort part gets no trail attempt and the path search is used",
     [](WallScene& w) {
         EXPECT_TRUE(w.go(*w.fort));
         EXPECT_FALSE(w.set().track_mode());
         EXPECT_TRUE(w.set().path_mode());
         EXPECT_EQ(w.set().path(), (std::vector<std::int16_t>{1, 0}));
         EXPECT_FLOAT_EQ(w.set().sub_goal_x(), w.east.x);
     }},
    {"a car target whose trail is in sight is followed along it, the index wrapping below 0",
     [](WallScene& w) {
         FakeAIDriver& quarry = w.scene.add_target_car(w.east, 0.0f);
         quarry.track_index = 0;
         quarry.track_ring[63] = {cell_x(20), cell_z(40), 1.0f};  // the oldest in sight
         quarry.track_ring[62] = {cell_x(30), cell_z(40), 0.5f};
         EXPECT_TRUE(w.go(quarry));
         ASSERT_TRUE(w.set().track_mode());
         EXPECT_EQ(w.set().track_index(), 63);
         EXPECT_EQ(w.set().tracked_target(), quarry.handle());
         EXPECT_FLOAT_EQ(w.set().sub_goal_z(), cell_z(40));
         EXPECT_EQ(w.force(), qrn::Vector3{}) << "no force in the call that found the trail";
         EXPECT_FALSE(w.set().path_mode());

         // The next call drives to the trail point, at least 6000 strong.
         EXPECT_TRUE(w.go(quarry));
         EXPECT_NEAR(w.force().x, 0.0f, 0.01f);
         EXPECT_NEAR(w.force().z, -6000.0f, 0.01f);

         // Reaching it: index 63 + 1 names entry 0, the newest.
         steering_test::place(*w.d.driver, cell(20, 40), 0.0f);
         EXPECT_TRUE(w.go(quarry));
         EXPECT_EQ(w.set().track_index(), 0);
         EXPECT_FLOAT_EQ(w.set().sub_goal_x(), quarry.track_ring[0].x);

         // When the ring moves on, track mode ends.
         quarry.track_ring[0].x += 250.0f;
         EXPECT_TRUE(w.go(quarry));
         EXPECT_FALSE(w.set().track_mode());
     }},
    {"path mode drives to the next node, drops it when reached and ends after the last",
     [](WallScene& w) {
         EXPECT_TRUE(w.go(*w.fort));
         ASSERT_EQ(w.set().path(), (std::vector<std::int16_t>{1, 0}));
         EXPECT_TRUE(w.go(*w.fort));
         EXPECT_NEAR(w.force().z, cell_z(5) - cell_z(32), 0.01f);  // north to node 0, 6750 away
         steering_test::place(*w.d.driver, cell(20, 6), 0.0f);
         EXPECT_TRUE(w.go(*w.fort));
         EXPECT_EQ(w.set().path(), (std::vector<std::int16_t>{1}));
         EXPECT_NEAR(w.force().x, cell_x(44) - cell_x(20), 0.01f);
         steering_test::place(*w.d.driver, cell(44, 6), 0.0f);
         EXPECT_TRUE(w.go(*w.fort));
         EXPECT_FALSE(w.set().path_mode());
     }},
    {"path mode takes a shortcut past the next node when the one after it is near and in sight",
     [](WallScene& w) {
         EXPECT_TRUE(w.go(*w.fort));
         steering_test::place(*w.d.driver, cell(30, 5), 0.0f);  // node 0 is 2500 behind, node 1 3500 ahead
         EXPECT_TRUE(w.go(*w.fort));
         EXPECT_EQ(w.set().path(), (std::vector<std::int16_t>{1}));
         EXPECT_NEAR(w.force().x, 6000.0f, 0.01f);
     }},
    {"path mode ends after 20 s and when the goal drifts more than 15000",
     [](WallScene& w) {
         EXPECT_TRUE(w.go(*w.fort));
         w.scene.set_time(30.5f);
         EXPECT_TRUE(w.go(*w.fort));
         EXPECT_FALSE(w.set().path_mode());
         EXPECT_EQ(w.force(), qrn::Vector3{});
         EXPECT_TRUE(w.go(*w.fort));  // a new search: 20.5 s after the last
         ASSERT_TRUE(w.set().path_mode());
         steering_test::StaticTarget moved(&w.scene.world(), w.east + qrn::Vector3{0, 0, -15100});
         EXPECT_TRUE(w.go(moved));
         EXPECT_FALSE(w.set().path_mode());
     }},
    {"a path entry that names no node of the graph ends path mode",
     [](WallScene& w) {
         EXPECT_TRUE(w.go(w.east));
         ASSERT_TRUE(w.set().path_mode());
         w.scene.load_graph({node(20, 5, {})});  // node 1 is gone
         steering_test::place(*w.d.driver, cell(20, 6), 0.0f);
         EXPECT_TRUE(w.go(w.east));
         EXPECT_FALSE(w.set().path_mode());
         EXPECT_EQ(w.force(), qrn::Vector3{});
     }},
    {"while navigate answers blocked, AvoidSteep of the same set adds nothing",
     [](WallScene& w) {
         w.scene.load_graph({});
         steering_test::place(*w.d.driver, cell(30, 32), 0.0f);  // heading east at the wall
         w.d.owner->profile_.respect_for_black_distance = 3.0f;
         steering_test::StaticTarget fort(&w.scene.world(), w.east);
         w.set().active().add(&w.set().avoid_steep());
         w.set().active().run();
         EXPECT_GT(w.force().length(), 10000.0f) << "alone, AvoidSteep turns the car";
         w.set().force().reset();
         w.set().active().clear();
         w.set().pursuit().target = fort.handle();
         w.set().active().add(&w.set().pursuit());
         w.set().active().add(&w.set().avoid_steep());
         w.set().active().run();
         EXPECT_EQ(w.force(), qrn::Vector3{});
     }},
};

class DetourTest : public ::testing::TestWithParam<DetourCase> {};

TEST_P(DetourTest, Behaves)
{
    WallScene scene;
    SCOPED_TRACE(GetParam().name);
    GetParam().run(scene);
}

INSTANTIATE_TEST_SUITE_P(Cases, DetourTest, ::testing::ValuesIn(kDetourCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
