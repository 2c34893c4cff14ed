// The quadtree of static instances: how it splits, where straddling instances
// sit, what a query answers and the once-per-query visit marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "Source/Landscape/ObjectQuadTree.h"

namespace {

std::deque<CollisionInstance> instances_at(const std::vector<qrn::Vector3>& positions, float radius)
{
    std::deque<CollisionInstance> out;
    for (const qrn::Vector3& p : positions) {
        CollisionInstance& instance = out.emplace_back();
        instance.position = p;
        instance.bounding_radius = radius;
    }
    return out;
}

// The bounds extend_bounds would give.
ObjectQuadTree tree_of(const std::deque<CollisionInstance>& instances)
{
    qrn::Vector3 lo{1e30f, 1e30f, 1e30f};
    qrn::Vector3 hi{-1e30f, -1e30f, -1e30f};
    for (const CollisionInstance& i : instances) {
        const float r = i.bounding_radius;
        lo = {std::min(lo.x, i.position.x - r), std::min(lo.y, i.position.y - r), std::min(lo.z, i.position.z - r)};
        hi = {std::max(hi.x, i.position.x + r), std::max(hi.y, i.position.y + r), std::max(hi.z, i.position.z + r)};
    }
    return ObjectQuadTree(instances, lo, hi);
}

int depth_of(const ObjectQuadTree& tree, const QuadTreeNode& node)
{
    int depth = 0;
    for (std::int32_t p = node.parent; p >= 0; p = tree.nodes()[static_cast<std::size_t>(p)].parent) ++depth;
    return depth;
}

std::vector<std::int32_t> leaves_holding(const ObjectQuadTree& tree, std::int32_t instance)
{
    std::vector<std::int32_t> out;
    for (std::size_t n = 0; n < tree.nodes().size(); ++n) {
        const QuadTreeNode& node = tree.nodes()[n];
        if (std::ranges::find(node.instances, instance) != node.instances.end()) out.push_back(static_cast<std::int32_t>(n));
    }
    return out;
}

TEST(ObjectQuadTree, FiveInstancesStayInTheRootLeafAndSixSplitItEvenOnASmallMap)
{
    const auto five = instances_at({{0, 0, 0}, {10, 0, 10}, {20, 0, 5}, {30, 0, 30}, {40, 0, 40}}, 1.0f);
    const ObjectQuadTree small = tree_of(five);
    ASSERT_EQ(small.nodes().size(), 1u);
    EXPECT_TRUE(small.nodes()[0].is_leaf());
    EXPECT_EQ(small.nodes()[0].instances.size(), 5u);

    auto six = five;
    six.emplace_back().position = {35, 0, 2};
    const ObjectQuadTree split = tree_of(six);
    const QuadTreeNode& root = split.nodes()[static_cast<std::size_t>(split.root())];
    ASSERT_FALSE(root.is_leaf());
    EXPECT_TRUE(root.instances.empty());
    EXPECT_EQ(split.nodes().size(), 5u);  // the children of a map under 2500 units are leaves
    for (const std::int32_t child : root.children) EXPECT_TRUE(split.nodes()[static_cast<std::size_t>(child)].is_leaf());
    // Quadrant order: (x, z), (x + h, z), (x, z + h), (x + h, z + h).
    const QuadTreeNode& last = split.nodes()[static_cast<std::size_t>(root.children[3])];
    EXPECT_FLOAT_EQ(last.x, root.x + root.size / 2);
    EXPECT_FLOAT_EQ(last.z, root.z + root.size / 2);
    EXPECT_EQ(last.parent, split.root());
}

TEST(ObjectQuadTree, ALargeMapIsSplitDownToLeavesOf2500UnitsAtMostFourLevelsDeep)
{
    std::vector<qrn::Vector3> crowd;
    for (int i = 0; i < 400; ++i) crowd.push_back({static_cast<float>(i % 20) * 2000.0f, 0, static_cast<float>(i / 20) * 2000.0f});
    crowd.push_back({40000, 0, 40000});
    const ObjectQuadTree tree = tree_of(instances_at(crowd, 0.5f));
    int deepest = 0;
    float smallest = 1e30f;
    for (const QuadTreeNode& node : tree.nodes())
        if (node.is_leaf()) {
            deepest = std::max(deepest, depth_of(tree, node));
            smallest = std::min(smallest, node.size);
            // A leaf holds 6 or more only when it is too small to split.
            if (node.instances.size() >= ObjectQuadTree::kLeafInstances) {
                EXPECT_LE(node.size, 2500.0f + 1.0f);
            }
        }
    EXPECT_EQ(deepest, 4);
    EXPECT_NEAR(smallest, 40001.0f / 16.0f, 1.0f);
}

TEST(ObjectQuadTree, AnInstanceStraddlingALeafBoundarySitsInEveryLeafItTouches)
{
    // Root 0..100 after the bounds; the last instance lies across the midline x = 50.
    const auto instances = instances_at({{0, 0, 0}, {100, 0, 100}, {10, 0, 10}, {90, 0, 10}, {10, 0, 90}, {50, 0, 20}}, 0.0f);
    const ObjectQuadTree tree = tree_of(instances);
    EXPECT_EQ(leaves_holding(tree, 5).size(), 2u);
    EXPECT_EQ(leaves_holding(tree, 0).size(), 1u);
}

struct QueryCase {
    const char* what;
    float x, z, radius;
    int maximum;
    int leaves;
};

class QuadTreeQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(QuadTreeQuery, AnswersTheOverlappingLeavesCutAtTheMaximum)
{
    const auto instances = instances_at({{0, 0, 0}, {100, 0, 100}, {10, 0, 10}, {90, 0, 10}, {10, 0, 90}, {60, 0, 60}}, 0.0f);
    const ObjectQuadTree tree = tree_of(instances);
    std::vector<const QuadTreeNode*> out(8, nullptr);
    const QueryCase& c = GetParam();
    EXPECT_EQ(tree.query(c.x, 0.0f, c.z, c.radius, c.maximum, out.data()), c.leaves);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuadTreeQuery,
                         ::testing::Values(QueryCase{"one_quadrant", 10, 10, 5, 8, 1},
                                           QueryCase{"touching_the_midline_counts", 45, 10, 5, 8, 2},
                                           QueryCase{"everything", 50, 50, 100, 8, 4},
                                           QueryCase{"cut_at_maximum", 50, 50, 100, 3, 3},
                                           QueryCase{"touching_the_root_edge_from_outside", 105, 50, 5, 8, 2},
                                           QueryCase{"outside_the_root", 200, 200, 5, 8, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ObjectQuadTree, AMapWithoutInstancesHasAnEmptyRootLeaf)
{
    const std::deque<CollisionInstance> none;
    const ObjectQuadTree tree(none, {1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f});
    std::vector<const QuadTreeNode*> out(4, nullptr);
    const int found = tree.query(0.0f, 0.0f, 0.0f, 10.0f, 4, out.data());
    ASSERT_LE(found, 1);
    for (int i = 0; i < found; ++i) EXPECT_TRUE(out[static_cast<std::size_t>(i)]->instances.empty());
}

TEST(ObjectQuadTree, VisitMarksAnswerOncePerInstanceUntilTheNextQuery)
{
    const auto instances = instances_at({{0, 0, 0}, {10, 0, 10}}, 1.0f);
    ObjectQuadTree tree = tree_of(instances);
    tree.begin_visits();
    EXPECT_TRUE(tree.first_visit(1));
    EXPECT_FALSE(tree.first_visit(1));
    EXPECT_TRUE(tree.first_visit(0));
    EXPECT_FALSE(tree.first_visit(2));  // no such instance
    tree.begin_visits();
    EXPECT_TRUE(tree.first_visit(1));
}

}  // namespace
