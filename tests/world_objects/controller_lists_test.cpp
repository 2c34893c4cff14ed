// The dependency order of scene objects: each object after its parent and
// after what its controllers read; cycles broken and reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Source/Landscape/ControllerLists.h"
#include "engine/scene/object3d.h"

namespace {

// A node whose controllers read the nodes listed in `reads`.
struct Reader final : qrn::Object3D {
    std::vector<qrn::Object3D*> reads;
    void collect_dependencies(std::vector<qrn::Object3D*>& list) const override
    {
        list.insert(list.end(), reads.begin(), reads.end());
        qrn::Object3D::collect_dependencies(list);
    }
};

std::ptrdiff_t place(const std::vector<qrn::Object3D*>& list, const qrn::Object3D* node)
{
    return std::find(list.begin(), list.end(), node) - list.begin();
}

TEST(ControllerLists, ParentsAndReadNodesComeBeforeTheNodesThatNeedThem)
{
    Reader root, child, grandchild, watcher, loose;
    child.set_parent(&root);
    grandchild.set_parent(&child);
    watcher.reads = {&grandchild};
    // Listed against the order, with one node outside the list read by another.
    Reader outside;
    loose.reads = {&outside};
    std::vector<qrn::Object3D*> list = {&watcher, &grandchild, &loose, &child, &root};
    EXPECT_TRUE(build_controller_lists(list.begin(), list.end()));
    ASSERT_EQ(list.size(), 5u);
    EXPECT_LT(place(list, &root), place(list, &child));
    EXPECT_LT(place(list, &child), place(list, &grandchild));
    EXPECT_LT(place(list, &grandchild), place(list, &watcher));
    EXPECT_LT(place(list, &loose), 5);
}

TEST(ControllerLists, ACycleIsBrokenReportedAndEveryNodeStillWrittenOnce)
{
    Reader a, b, c;
    a.reads = {&b};
    b.reads = {&a};
    c.set_parent(&a);
    std::vector<qrn::Object3D*> list = {&c, &a, &b};
    EXPECT_FALSE(build_controller_lists(list.begin(), list.end()));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::count(list.begin(), list.end(), &a), 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), &b), 1);
    EXPECT_EQ(std::count(list.begin(), list.end(), &c), 1);
    EXPECT_LT(place(list, &a), place(list, &c));
}

TEST(ControllerLists, OnlyTheGivenRangeIsRewritten)
{
    Reader parent, child, before, after;
    child.set_parent(&parent);
    std::vector<qrn::Object3D*> list = {&before, &child, &parent, &after};
    EXPECT_TRUE(build_controller_lists(list.begin() + 1, list.begin() + 3));
    EXPECT_EQ(list, (std::vector<qrn::Object3D*>{&before, &parent, &child, &after}));
}

}  // namespace
