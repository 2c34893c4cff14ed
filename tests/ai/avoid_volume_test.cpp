#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Source/ai/AvoidVolumes.h"
#include "engine/math/matrix.h"
#include "engine/scene/object3d.h"
#include "tests/ai/nav_test_util.h"

namespace {

// A scene node with a box of its own.
class BoxedNode : public qrn::Object3D {
public:
    const qrn::Bounds* bounds() const override { return &box; }
    qrn::Bounds box;
};

class AvoidVolumeTest : public ::testing::Test {
protected:
    nav_test::RecordedBoxes recorded;
    std::vector<std::string>& boxes = recorded.shown;
};

void expect_near(const qrn::Vector3& got, const qrn::Vector3& want, float tolerance)
{
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// One ray test case: the step, the volume's placement and the fraction expected.
struct RayCase {
    qrn::Vector3 position, direction;
    float length;
    const qrn::Matrix* matrix;
    float fraction;
};

void expect_fractions(const AvoidDummy& volume, const std::vector<RayCase>& cases)
{
    for (const RayCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.z << " length " << c.length);
        EXPECT_FLOAT_EQ(volume.ray_fraction(c.position, c.direction, c.length, 1.0f, *c.matrix), c.fraction);
    }
}

TEST_F(AvoidVolumeTest, NamesChooseTheVolumeAndTheLevelsZUpGeometryIsConverted)
{
    BoxedNode node;
    node.box.min[0] = -10, node.box.max[0] = 10;  // half x 10
    node.box.min[1] = -4, node.box.max[1] = 2;    // half y 3
    node.box.min[2] = 0, node.box.max[2] = 8;     // half z 4
    node.set_position({1, 2, 3});
    qrn::Matrix turned;
    turned.m[0][0] = 0, turned.m[0][1] = 1, turned.m[0][2] = 0;
    node.set_local_orientation(turned);

    node.set_name("avoid_cylinder_tower");
    std::unique_ptr<AvoidDummy> volume(AvoidDummy::create(&node, true));
    auto* cylinder = dynamic_cast<AvoidCylinder*>(volume.get());
    ASSERT_NE(cylinder, nullptr);
    EXPECT_EQ(cylinder->centre, (qrn::Vector3{1, 3, -2}));
    EXPECT_EQ(cylinder->radius, 10.0f);
    EXPECT_EQ(cylinder->radius_squared, 100.0f);
    EXPECT_EQ(cylinder->half_height, 4.0f);

    node.set_name("avoid_boxes");
    for (bool from_level : {true, false}) {
        SCOPED_TRACE(from_level);
        volume.reset(AvoidDummy::create(&node, from_level));
        auto* box = dynamic_cast<AvoidBox*>(volume.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->centre, from_level ? qrn::Vector3(1, 3, -2) : qrn::Vector3(1, 2, 3));
        EXPECT_EQ(box->axis, from_level ? qrn::Vector3(0, 0, -1) : qrn::Vector3(0, 1, 0));
        EXPECT_EQ(box->half_length, 10.0f);
        EXPECT_EQ(box->half_width, 3.0f);
        EXPECT_EQ(box->half_height, 4.0f);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AvoidVolumeTest, OtherNamesShowTheirNameAndYieldNothing)
{
    for (const char* name : {"avoid_wall", "avoid_", "", "avoid_cylinde"}) {
        SCOPED_TRACE(name);
        boxes.clear();
        qrn::Object3D node;
        node.set_name(name);
        EXPECT_EQ(AvoidDummy::create(&node, true), nullptr);
        EXPECT_EQ(boxes, (std::vector<std::string>{std::string("Bad avoid name (must be avoid_box or avoid_cylinder): ") + name}));
    }
    boxes.clear();
    EXPECT_EQ(AvoidDummy::create(nullptr, true), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AvoidVolumeTest, TheCylinderRayTest)
{
    const AvoidCylinder cylinder({0, 0, 0}, 10, 5);
    qrn::Matrix moved;
    moved.set_translation({100, 0, 0});
    expect_fractions(cylinder, {
        {{-20, 0, 0}, {1, 0, 0}, 20, &qrn::Matrix::identity(), 0.5f},
        {{-20, 0, 0}, {1, 0, 0}, 9, &qrn::Matrix::identity(), -1.0f},  // ends 1 unit short
        {{-20, 0, 0}, {-1, 0, 0}, 50, &qrn::Matrix::identity(), -1.0f},  // moving away
        {{-20, 0, 11}, {1, 0, 0}, 50, &qrn::Matrix::identity(), -1.0f},  // passing by
        {{3, 0, 4}, {1, 0, 0}, 50, &qrn::Matrix::identity(), 0.0f},      // inside
        {{80, 0, 0}, {1, 0, 0}, 20, &moved, 0.5f},
    });
}

TEST_F(AvoidVolumeTest, TheBoxRayTest)
{
    // Length 10 along x, width 5 along z; the mover's radius 1 grows both.
    const AvoidBox box({0, 0, 0}, {1, 0, 0}, 3, 10, 5);
    qrn::Matrix moved;
    moved.set_translation({100, 0, 0});
    expect_fractions(box, {
        {{-20, 0, 0}, {1, 0, 0}, 20, &qrn::Matrix::identity(), 0.45f},  // the length face at 9 of 20
        {{0, 0, -20}, {0, 0, 1}, 20, &qrn::Matrix::identity(), 0.7f},   // the width face at 14 of 20
        {{0, 0, 20}, {0, 0, -1}, 20, &qrn::Matrix::identity(), 0.7f},
        {{-20, 0, 0}, {1, 0, 0}, 8, &qrn::Matrix::identity(), -1.0f},  // too short
        {{-20, 0, 8}, {1, 0, 0}, 50, &qrn::Matrix::identity(), -1.0f},  // passing by
        {{-20, 0, 0}, {-1, 0, 0}, 50, &qrn::Matrix::identity(), -1.0f}, // moving away
        {{10.5f, 0, 5.5f}, {1, 0, 0}, 50, &qrn::Matrix::identity(), 0.0f},  // inside the grown box
        {{80, 0, 0}, {1, 0, 0}, 20, &moved, 0.45f},
    });
}

TEST_F(AvoidVolumeTest, TheCylinderAvoidVectorAimsPastTheTangentOnTheTurningSide)
{
    // Radius 10 from 100 away: the tangent lies at sin 0.1, so the vector is
    // (99, +-9.95), scaled up to 4000.
    const AvoidCylinder cylinder({0, 0, 0}, 10, 5);
    const auto& id = qrn::Matrix::identity();
    expect_near(cylinder.avoid_vector({-100, 0, 0}, {1, 0, 0}, 7.0f, 0.0f, id), {3979.95f, 0, 400.0f}, 0.05f);
    expect_near(cylinder.avoid_vector({-100, 0, 0}, {1, 0, -1}, 7.0f, 0.0f, id), {3979.95f, 0, -400.0f}, 0.05f);
    // Far away the vector is longer than 4000 and stays as it is.
    expect_near(cylinder.avoid_vector({-10000, 0, 0}, {1, 0, 0}, 7.0f, 0.0f, id), {9999.99f, 0, 10.0f}, 0.01f);
    // Inside: away from the centre, added to the velocity.
    expect_near(cylinder.avoid_vector({5, 0, 0}, {1, 0, 0}, 7.0f, 0.0f, id), {12000, 0, 0}, 0.01f);
}

TEST_F(AvoidVolumeTest, TheBoxAvoidVectorAimsAtTheNearerCornerOfTheGrownBox)
{
    const AvoidBox box({0, 0, 0}, {1, 0, 0}, 3, 10, 5);
    const auto& id = qrn::Matrix::identity();
    const float s90 = 4000.0f / std::sqrt(90.0f * 90.0f + 16.0f);
    // Head on, both near corners lie at the same angle: the left one (larger angle).
    const float s5 = 4000.0f / std::sqrt(90.0f * 90.0f + 25.0f);
    expect_near(box.avoid_vector({-100, 0, 0}, {1, 0, 0}, 7.0f, 0.0f, id), {90 * s5, 0, 5 * s5}, 0.01f);
    // Offset by 1: the corner at +z is nearer in angle.
    expect_near(box.avoid_vector({-100, 0, 1}, {1, 0, 0}, 7.0f, 0.0f, id), {90 * s90, 0, 4 * s90}, 0.01f);
    expect_near(box.avoid_vector({-100, 0, -1}, {1, 0, 0}, 7.0f, 0.0f, id), {90 * s90, 0, -4 * s90}, 0.01f);
    // Inside: straight out from the centre, 4000 long.
    expect_near(box.avoid_vector({3, 0, 4}, {1, 0, 0}, 7.0f, 0.0f, id), {2400, 0, 3200}, 0.01f);
    // A velocity that is no direction finds no corner: the fallback.
    const qrn::Vector3 nan_velocity{NAN, 0, NAN};
    const qrn::Vector3 out = box.avoid_vector({-100, 0, 0}, nan_velocity, 7.0f, 0.0f, id);
    EXPECT_TRUE(std::isnan(out.x));
}

TEST_F(AvoidVolumeTest, ContainsGrowsByTheRadius)
{
    const AvoidCylinder cylinder({0, 0, 0}, 10, 5);
    EXPECT_TRUE(cylinder.contains({10.5f, 0, 0}, 1.0f));
    EXPECT_FALSE(cylinder.contains({11.5f, 0, 0}, 1.0f));
    EXPECT_FALSE(cylinder.contains({0, 7, 0}, 1.0f));
    const AvoidBox box({0, 0, 0}, {0, 0, 1}, 3, 10, 5);  // length along z
    EXPECT_TRUE(box.contains({0, 0, 10.5f}, 1.0f));
    EXPECT_FALSE(box.contains({10.5f, 0, 0}, 1.0f));
    EXPECT_TRUE(box.contains({5.5f, 0, 0}, 1.0f));
}

}  // namespace
