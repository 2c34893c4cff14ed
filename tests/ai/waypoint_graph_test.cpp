#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Source/ai/ObstacleMap.h"
#include "Source/ai/WaypointGraph.h"
#include "platform/ui/message_box.h"
#include "platform/win32/debug_output.h"
#include "tests/ai/nav_test_util.h"
#include "tests/support/memory_data_store.h"

namespace {

using nav_test::append;

constexpr int kSide = 40;                        // heightmap samples per side
constexpr float kWorld = kSide * nav_test::kCell;  // 10000 world units

using nav_test::graph_file;
using Node = nav_test::GraphNode;

// World x and z of a node placed at samples (x, z).
float world_x(float x) { return x * 250.0f; }
float world_z(float z) { return (kWorld * 0.004f - 1.0f - z) * -250.0f; }

class WaypointGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::testing::set_message_box_handler([this](const std::string& caption, const std::string& text, unsigned style) {
            boxes.push_back({caption, text, style});
            return ui::IDOK;
        });
        win32::testing::set_debug_output_sink([this](std::string_view text) { log += text; });
        obstacles_with({});
    }
    void TearDown() override
    {
        ui::testing::set_message_box_handler({});
        win32::testing::set_debug_output_sink({});
    }
    // A free 40 x 40 obstacle map with the given cells (column, row) blocked.
    void obstacles_with(const std::vector<std::pair<int, int>>& blocked)
    {
        auto archive = corvane_test::fixed_archive(
            "m_obst.tga", nav_test::obstacle_file(kSide, kSide, nav_test::picture(kSide, kSide, blocked)));
        obstacles.load(archive, kSide, kSide, {kWorld, kWorld});
    }
    void load(const std::string& bytes)
    {
        auto archive = corvane_test::fixed_archive("m.wp", bytes);
        graph.load(&archive, {kWorld, kWorld}, obstacles);
    }
    // Searches between the world places of nodes at samples a and b.
    bool search(float ax, float az, float bx, float bz)
    {
        return graph.find_path(world_x(ax), world_z(az), world_x(bx), world_z(bz), path);
    }

    struct Box {
        std::string caption, text;
        unsigned style;
    };
    std::vector<Box> boxes;
    std::string log;
    ObstacleMap obstacles;
    WaypointGraph graph;
    std::vector<std::int16_t> path;
};

TEST_F(WaypointGraphTest, AMissingFileThrows)
{
    try {
        graph.load(nullptr, {kWorld, kWorld}, obstacles);
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "missing .wp-file");
    }
}

TEST_F(WaypointGraphTest, NodesAndCostsAreConvertedToWorldUnitsAndTheLoadIsLogged)
{
    load(graph_file({{2, 3, {{1, 2.0f}}}, {6, 3, {}}}));
    ASSERT_EQ(graph.node_count(), 2);
    EXPECT_EQ(graph.edge_count(), 1);
    EXPECT_EQ(graph.node(0).x, 500.0f);
    EXPECT_EQ(graph.node(0).z, -9000.0f);  // (40 - 1 - 3) x -250
    EXPECT_EQ(graph.node(7).x, 500.0f);    // out of range: node 0
    EXPECT_EQ(log, "graph: 2 nodes, 1 edges\n");
    ASSERT_TRUE(search(2, 3, 6, 3));
    EXPECT_EQ(path, (std::vector<std::int16_t>{1, 0}));
    EXPECT_EQ(graph.node(1).g, 500.0f);  // cost 2 samples
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WaypointGraphTest, AnEdgeCountNotMatchingTheFileSizeShowsBothNumbersAndKeepsNodesWithoutEdges)
{
    std::vector<Node> nodes;
    for (int i = 0; i < 17; ++i) nodes.push_back({static_cast<float>(i), 5, {{static_cast<std::uint32_t>((i + 1) % 17), 1.0f}}});
    load(graph_file(nodes, -1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "An error I am");
    EXPECT_EQ(boxes[0].text, "Corrupt .wp file...\n17 (11) edges According to file size\n16 (10) Edges according to file");
    EXPECT_EQ(boxes[0].style, ui::MB_OK);
    EXPECT_EQ(graph.node_count(), 17);
    EXPECT_EQ(graph.edge_count(), 0);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(graph.node(i).edge_count, 0);
    EXPECT_FALSE(search(0, 5, 5, 5));
    EXPECT_TRUE(search(3, 5, 3, 5));  // start and goal node coincide
    EXPECT_EQ(path, (std::vector<std::int16_t>{3}));
    EXPECT_TRUE(log.empty());
}

TEST_F(WaypointGraphTest, InconsistentFilesThrowAndKeepThePreviousGraph)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string too_many_nodes;
    append<std::uint32_t>(too_many_nodes, 1000);
    std::string huge_count;
    append<std::uint32_t>(huge_count, 0xFFFFFFFFu);
    huge_count += std::string(40, '\0');
    std::string over_limit;
    append<std::uint32_t>(over_limit, 32768);
    over_limit += std::string(32768 * 14 + 4, '\0');
    Node edges_past_end{1, 1, {{0, 1.0f}}, 3};
    const Case cases[] = {
        {"empty", ""},
        {"nodes beyond the file", too_many_nodes},
        {"node count wrapping 32 bits", huge_count},
        {"more than 32767 nodes", over_limit},
        {"a node's edges beyond the edge array", graph_file({edges_past_end, {2, 2, {}}})},
        {"an edge to a missing node", graph_file({{1, 1, {{2, 1.0f}}}, {2, 2, {}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(graph_file({{1, 1, {}}, {2, 2, {}}, {3, 3, {}}}));
        try {
            load(c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Corrupt .wp file", 0), 0u) << e.what();
        }
        EXPECT_EQ(graph.node_count(), 3);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WaypointGraphTest, AnEdgeCountOf0xFFFFGivesNoEdges)
{
    load(graph_file({{1, 1, {{1, 1.0f}}, 0xFFFF}, {5, 1, {}}}));
    EXPECT_EQ(graph.edge_count(), 1);
    EXPECT_FALSE(search(1, 1, 5, 1));
    load(graph_file({{1, 1, {{1, 1.0f}}}, {5, 1, {}}}));
    EXPECT_TRUE(search(1, 1, 5, 1));
}

TEST_F(WaypointGraphTest, AStartThatSeesNoNodeUsesTheLastNode)
{
    // The start cell (10, 20) is walled in; the map's row r is sample z = 39 - r.
    std::vector<std::pair<int, int>> ring;
    for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr)
            if (dc != 0 || dr != 0) ring.push_back({10 + dc, 20 + dr});
    obstacles_with(ring);
    load(graph_file({{30, 5, {}}, {11, 19, {{0, 1.0f}}}, {30, 30, {{0, 1.0f}}}}));
    const float start_x = 10 * 250.0f + 125.0f, start_z = -(20 * 250.0f + 125.0f);
    ASSERT_TRUE(graph.find_path(start_x, start_z, world_x(30), world_z(5), path));
    EXPECT_EQ(path, (std::vector<std::int16_t>{0, 2}));
}

TEST_F(WaypointGraphTest, OfTwoVisibleNodesAtTheSameDistanceTheLowerIndexWins)
{
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped);
        std::vector<Node> nodes = {{10, 10, {{2, 1.0f}}}, {20, 10, {{2, 1.0f}}}, {15, 30, {}}};
        if (swapped) std::swap(nodes[0].x, nodes[1].x);
        load(graph_file(nodes));
        ASSERT_TRUE(search(15, 10, 15, 30));
        EXPECT_EQ(path, (std::vector<std::int16_t>{2, 0}));
    }
}

TEST_F(WaypointGraphTest, PathsLongerThan500NodesFail)
{
    for (int length : {500, 501}) {
        SCOPED_TRACE(length);
        std::vector<Node> chain;
        for (int i = 0; i < length; ++i) {
            Node n{static_cast<float>(i % 20) * 2, static_cast<float>(i / 20) * 1.5f, {}};
            if (i + 1 < length) n.edges.push_back({static_cast<std::uint32_t>(i + 1), 1.0f});
            chain.push_back(n);
        }
        load(graph_file(chain));
        const bool found = search(chain.front().x, chain.front().z, chain.back().x, chain.back().z);
        EXPECT_EQ(found, length <= 500);
        EXPECT_EQ(path.size(), found ? 500u : 0u);
        if (found) {
            EXPECT_EQ(path.front(), length - 1);
            EXPECT_EQ(path.back(), 0);
        }
    }
}

TEST_F(WaypointGraphTest, TheShortestPathOnAGridComesBackGoalFirst)
{
    // 3 x 3 nodes, 4 samples apart, edges both ways between neighbours; the top
    // row and the right column cost 1, every other edge 3.
    std::vector<Node> nodes;
    for (int i = 0; i < 9; ++i) nodes.push_back({static_cast<float>(4 + 4 * (i % 3)), static_cast<float>(4 + 4 * (i / 3)), {}});
    auto cost = [](int a, int b) {
        const bool top = a / 3 == 0 && b / 3 == 0;
        const bool right = a % 3 == 2 && b % 3 == 2;
        return top || right ? 1.0f : 3.0f;
    };
    for (int i = 0; i < 9; ++i) {
        for (int j : {i - 3, i + 3, i % 3 > 0 ? i - 1 : -1, i % 3 < 2 ? i + 1 : -1}) {
            if (j >= 0 && j < 9) nodes[i].edges.push_back({static_cast<std::uint32_t>(j), cost(i, j)});
        }
    }
    load(graph_file(nodes));
    ASSERT_TRUE(search(4, 4, 12, 12));
    EXPECT_EQ(path, (std::vector<std::int16_t>{8, 5, 2, 1, 0}));
    EXPECT_EQ(graph.node(8).g, 4 * 250.0f);
    const std::vector<qrn::Vector3> points = graph.find_path({world_x(4), 0, world_z(4)}, {world_x(12), 0, world_z(12)});
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points.front(), (qrn::Vector3{world_x(4), 0, world_z(4)}));
    EXPECT_EQ(points.back(), (qrn::Vector3{world_x(12), 0, world_z(12)}));
    // The other way round over the same edges.
    EXPECT_TRUE(search(12, 12, 4, 4));
    EXPECT_EQ(path.front(), 0);
    EXPECT_EQ(path.back(), 8);
}

TEST_F(WaypointGraphTest, AnEmptyGraphFindsNothing)
{
    load(graph_file({}));
    EXPECT_EQ(graph.node_count(), 0);
    EXPECT_FALSE(search(1, 1, 2, 2));
    WaypointGraph never_loaded;
    EXPECT_FALSE(never_loaded.find_path(0, 0, 10, 10, path));
    EXPECT_EQ(never_loaded.node(3).x, 0.0f);
}

TEST_F(WaypointGraphTest, MutatedFilesLoadOrThrowButNeverCrash)
{
    std::vector<Node> nodes;
    for (int i = 0; i < 12; ++i)
        nodes.push_back({static_cast<float>(3 * (i % 4)), static_cast<float>(3 * (i / 4)),
                         {{static_cast<std::uint32_t>((i + 1) % 12), 1.0f}, {static_cast<std::uint32_t>((i + 5) % 12), 2.5f}}});
    const std::string good = graph_file(nodes);
    std::mt19937 random(102);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = good;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
        if (random() % 5 == 0) bytes.resize(random() % (bytes.size() + 1));
        try {
            load(bytes);
        } catch (const std::runtime_error&) {
            continue;
        }
        ++loaded;
        (void)search(0, 0, 9, 6);
        (void)search(9, 6, 0, 0);
        EXPECT_LE(path.size(), 500u);
    }
    EXPECT_GT(loaded, 0);
}

}  // namespace
