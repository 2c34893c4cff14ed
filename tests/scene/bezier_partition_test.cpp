#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/scene/renderable_object3d.h"
#include "scene_support.h"

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

std::string points_bytes(const std::vector<Vector3>& points)
{
    std::string bytes = u32_bytes(static_cast<std::uint32_t>(points.size()));
    for (const Vector3& p : points) bytes += f32_bytes(p.x) + f32_bytes(p.y) + f32_bytes(p.z);
    return bytes;
}

std::string group_data(const std::vector<std::vector<Vector3>>& curves)
{
    std::string data = plain_node_data("paths", 0) + u32_bytes(static_cast<std::uint32_t>(curves.size()));
    for (const auto& curve : curves) data += points_bytes(curve);
    return data;
}

class BezierGroupTest : public ::testing::Test {
protected:
    void SetUp() override { register_scene_test_classes(); }
};

TEST_F(BezierGroupTest, CurvesAreMeasuredAtLoadAndSavedWithoutLengths)
{
    // A straight line of two segments with evenly spaced points; a bent one-segment
    // curve; a curve of three points; one with a surplus point; an empty one.
    const std::vector<std::vector<Vector3>> curves = {
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}},
        {{0, 0, 0}, {0, 3, 0}, {4, 3, 0}, {4, 0, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
        {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {9, 9, 9}, {9, 9, 9}},
        {},
    };
    const std::string file = u32_bytes(1) + record(BezierGroup::type_id, 1, group_data(curves));
    const auto database = load_file(file);
    const auto& group = dynamic_cast<BezierGroup&>(*database->objects()[0]);
    ASSERT_EQ(group.curves.size(), 5u);

    const auto& straight = group.curves[0];
    EXPECT_EQ(straight.segment_count(), 2u);
    EXPECT_NEAR(straight.total_length, 6.0f, 1e-5f);
    ASSERT_EQ(straight.lengths.size(), 3u);
    EXPECT_EQ(straight.lengths[0], 0.0f);
    EXPECT_NEAR(straight.lengths[1], 3.0f, 1e-5f);
    EXPECT_EQ(straight.lengths[2], straight.total_length);

    const auto& bent = group.curves[1];
    ASSERT_EQ(bent.lengths.size(), 2u);  // one segment: (0, length)
    EXPECT_EQ(bent.lengths[0], 0.0f);
    EXPECT_EQ(bent.lengths[1], bent.total_length);
    EXPECT_GT(bent.total_length, 4.0f);   // longer than the chord
    EXPECT_LT(bent.total_length, 10.0f);  // shorter than the control polygon

    EXPECT_EQ(group.curves[2].segment_count(), 0u);
    EXPECT_EQ(group.curves[2].total_length, 0.0f);
    EXPECT_TRUE(group.curves[2].lengths.empty());
    EXPECT_EQ(group.curves[3].segment_count(), 1u);  // six points: one whole segment
    EXPECT_NEAR(group.curves[3].total_length, 3.0f, 1e-5f);
    EXPECT_EQ(group.curves[4].total_length, 0.0f);

    EXPECT_EQ(save_file(*database), file);
    EXPECT_TRUE(group.is_a(Object3D::type_id));
}

TEST_F(BezierGroupTest, PointsOnACurveWrapAndCountNegativeParametersFromTheEnd)
{
    BezierGroup::Curve curve;
    curve.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
    const struct {
        float t;
        Vector3 expected;
    } cases[] = {
        {0, {0, 0, 0}},       {0.5f, {1.5f, 0, 0}},  {1, {3, 0, 0}},        {1.5f, {4.5f, 0, 0}}, {2, {0, 0, 0}},
        {2.5f, {1.5f, 0, 0}}, {-0.5f, {4.5f, 0, 0}}, {-1.5f, {1.5f, 0, 0}}, {-1, {3, 0, 0}},
    };
    for (const auto& c : cases) {
        const Vector3 p = curve.point_at(c.t);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f) << c.t;
        EXPECT_EQ(p.y, 0.0f) << c.t;
    }
    EXPECT_EQ(curve.point_at(std::numeric_limits<float>::quiet_NaN()), Vector3(0, 0, 0));
    for (const float huge : {3e30f, -3e30f, 1e9f + 0.5f}) {  // huge parameters stay on the curve
        const Vector3 p = curve.point_at(huge);
        EXPECT_GE(p.x, 0.0f) << huge;
        EXPECT_LE(p.x, 6.0f) << huge;
        EXPECT_EQ(p.y, 0.0f) << huge;
    }
    BezierGroup::Curve short_curve;
    short_curve.points = {{7, 7, 7}};
    EXPECT_EQ(short_curve.point_at(0.5f), Vector3(7, 7, 7));
}

TEST_F(BezierGroupTest, CountsBeyondTheRecordAreRefused)
{
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"curve count", plain_node_data("g", 0) + u32_bytes(0xFFFFFFFF)},
        {"curve count just too big", plain_node_data("g", 0) + u32_bytes(2) + u32_bytes(0)},
        {"point count", plain_node_data("g", 0) + u32_bytes(1) + u32_bytes(0x20000000)},
        {"point count just too big", plain_node_data("g", 0) + u32_bytes(1) + u32_bytes(2) + std::string(12, '\0')},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(load_file(u32_bytes(1) + record(BezierGroup::type_id, 1, c.data)), std::runtime_error) << c.what;
    }
}

TEST_F(BezierGroupTest, PartitionsKeepTheirBoundsAndMembersIncludingNullOnes)
{
    ClassRegistry::instance().register_class(0x7E57D001,
                                             [] { return std::unique_ptr<PersistentObject>(new Drawable); });
    std::string bounds;
    for (float v : {-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f, 4.0f}) bounds += f32_bytes(v);
    bounds += u32_bytes(0xABCD);
    const std::string data =
        plain_node_data("part", 0) + bounds + u32_bytes(4) + u32_bytes(1) + u32_bytes(0) + u32_bytes(2) + u32_bytes(1);
    // A drawable (Drawable answers the node's class id, so it is registered under one of its own).
    std::string drawable_record = record(0x7E57D001, 1, plain_node_data("lamp", 0));
    const std::string file = u32_bytes(3) + drawable_record + record(Object3D::type_id, 2, plain_node_data("n", 0)) +
                             record(ScenePartition::type_id, 3, data);
    const auto database = load_file(file);
    const auto& partition = dynamic_cast<ScenePartition&>(*database->objects()[2]);
    auto* lamp = dynamic_cast<RenderableObject3D*>(database->objects()[0].get());
    ASSERT_NE(lamp, nullptr);
    // The plain node is no drawable: its entry resolves to null like the id 0.
    EXPECT_EQ(partition.members, (std::vector<RenderableObject3D*>{lamp, nullptr, nullptr, lamp}));
    EXPECT_EQ(partition.partition_bounds.min[2], -3.0f);
    EXPECT_EQ(partition.partition_bounds.radius, 4.0f);
    EXPECT_EQ(partition.partition_bounds.reserved, 0xABCDu);
    EXPECT_TRUE(partition.is_a(Object3D::type_id));
}

TEST_F(BezierGroupTest, ALoadedPartitionSavesBackUnchanged)
{
    const std::string data =
        plain_node_data("part", 0) + std::string(32, '\x11') + u32_bytes(2) + u32_bytes(0) + u32_bytes(0);
    const std::string file = u32_bytes(1) + record(ScenePartition::type_id, 1, data);
    EXPECT_EQ(save_file(*load_file(file)), file);
    for (const std::uint32_t count : {3u, 0xFFFFFFFFu}) {
        std::string bad = data;
        bad.replace(bad.size() - 12, 4, u32_bytes(count));
        EXPECT_THROW(load_file(u32_bytes(1) + record(ScenePartition::type_id, 1, bad)), std::runtime_error) << count;
    }
}

}  // namespace
}  // namespace qrn
