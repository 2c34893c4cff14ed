#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Source/ai/WaypointPaths.h"
#include "engine/scene/object3d.h"
#include "tests/ai/nav_test_util.h"

namespace {

class WaypointPathsTest : public ::testing::Test {
protected:
    void add(const std::string& name, qrn::Vector3 position = {})
    {
        qrn::Object3D node;
        node.set_name(name);
        node.set_position(position);
        paths.add_waypoint(&node, nullptr, nullptr);
    }

    nav_test::RecordedBoxes recorded;
    std::vector<std::string>& boxes = recorded.shown;
    WaypointPaths paths;
};

TEST_F(WaypointPathsTest, MalformedNamesThrowTheirTextAndChangeNothing)
{
    struct Case {
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {"wp_a5", "Bad wp-name"},
        {"wp_", "Bad wp-name"},
        {"wp_A05", "Bad wp-name (3) no Capitals"},
        {"wp_{05", "Bad wp-name (3) no Capitals"},
        {"wp_ax5", "Bad wp-number (4)"},
        {"wp_a5x", "Bad wp-number (5)"},
        {"wp_z05", "Bad wp-name (3) no path z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            add(c.name);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    for (int letter = 0; letter < WaypointPaths::kPaths; ++letter) EXPECT_EQ(paths.waypoint_count(letter), 0);
}

TEST_F(WaypointPathsTest, NamesOutsideTheWaypointPrefixAreIgnored)
{
    add("avoid_box1");
    add("wpa05");
    paths.add_waypoint(nullptr, nullptr, nullptr);
    for (int letter = 0; letter < WaypointPaths::kPaths; ++letter) EXPECT_EQ(paths.waypoint_count(letter), 0);
}

TEST_F(WaypointPathsTest, ExtraCharactersAreIgnoredAndTheGroundPointComesFromTheZUpPosition)
{
    add("wp_a05_extra", {1, 2, 3});
    add("wp_a00", {100, 250, 7});
    add("wp_y99", {5, 6, 7});
    ASSERT_EQ(paths.waypoint_count(0), 6);
    EXPECT_EQ(*paths.waypoint(0, 5), (qrn::Vector3{1, 0, -2}));
    EXPECT_EQ(*paths.waypoint(0, 0), (qrn::Vector3{100, 0, -250}));
    EXPECT_EQ(paths.waypoint_count(24), 100);
    EXPECT_EQ(paths.path(24)[99], (qrn::Vector3{5, 0, -6}));
}

TEST_F(WaypointPathsTest, HolesAreUnsetAndReportedByCheckComplete)
{
    add("wp_b03", {3, 3, 0});
    add("wp_b01", {1, 1, 0});
    ASSERT_EQ(paths.waypoint_count(1), 4);
    EXPECT_TRUE(WaypointPaths::is_unset(*paths.waypoint(1, 0)));
    EXPECT_FALSE(WaypointPaths::is_unset(*paths.waypoint(1, 1)));
    EXPECT_TRUE(WaypointPaths::is_unset(*paths.waypoint(1, 2)));
    EXPECT_FALSE(paths.check_complete());
    EXPECT_EQ(boxes, (std::vector<std::string>{"MissingWaypoint: wp_b00"}));
    add("wp_b00");
    add("wp_b02");
    boxes.clear();
    EXPECT_TRUE(paths.check_complete());
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WaypointPathsTest, TheLaterOfTwoEqualNamesWins)
{
    add("wp_c00", {1, 1, 1});
    add("wp_c00", {2, 2, 2});
    EXPECT_EQ(*paths.waypoint(2, 0), (qrn::Vector3{2, 0, -2}));
}

TEST_F(WaypointPathsTest, LookupsOutsideThePathsAreRefused)
{
    add("wp_d00");
    for (int letter : {-1, 25, 1000}) {
        SCOPED_TRACE(letter);
        EXPECT_THROW(paths.path(letter), std::runtime_error);
        EXPECT_EQ(paths.waypoint(letter, 0), nullptr);
        EXPECT_EQ(paths.waypoint_count(letter), 0);
    }
    EXPECT_EQ(paths.waypoint(3, 1), nullptr);
    EXPECT_EQ(paths.waypoint(3, -1), nullptr);
    EXPECT_TRUE(paths.path(0).empty());
}

}  // namespace
