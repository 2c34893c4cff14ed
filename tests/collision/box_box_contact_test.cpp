#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "Source/Physics/Collision/box_box_contact.h"
#include "tests/collision/collision_support.h"

namespace {

using qrn::Vector3;

const Vector3 kUnitHalf{0.5f, 0.5f, 0.5f};

struct CubePairCase {
    float apart;
    bool touches;
    float depth;

    friend void PrintTo(const CubePairCase& c, std::ostream* os) { *os << c.apart << " apart"; }
};

class UnitCubesAlongX : public ::testing::TestWithParam<CubePairCase> {};

TEST_P(UnitCubesAlongX, TouchOnTheFirstBoxFaceAxisWithTheOtherBoxCorner)
{
    const CubePairCase& c = GetParam();
    auto a = make_box(kUnitHalf, qrn::Matrix(), 0.2f);
    auto b = make_box(kUnitHalf, translation({c.apart, 0, 0}), 0.6f);
    ContactBuffer<4> contacts;
    ASSERT_EQ(a->collide_box(*b, contacts.list), c.touches);
    if (!c.touches) {
        EXPECT_EQ(contacts.list.count, 0);
        return;
    }
    ASSERT_EQ(contacts.list.count, 1);
    EXPECT_NEAR(contacts[0].depth, c.depth, 1e-6f);
    EXPECT_THAT(contacts[0].normal, Near({-1, 0, 0}));
    // The corner of the second box on its face towards the first.
    EXPECT_THAT(contacts[0].point, Near({c.apart - 0.5f, -0.5f, -0.5f}));
    EXPECT_FLOAT_EQ(contacts[0].friction, 0.4f);
}

INSTANTIATE_TEST_SUITE_P(Distances, UnitCubesAlongX,
                         ::testing::Values(CubePairCase{0.9f, true, 0.1f}, CubePairCase{1.0f, true, 0.0f},
                                           CubePairCase{1.01f, false, 0.0f}));

TEST(BoxBoxContact, NormalPointsTowardsTheBoxThatRanTheTest)
{
    auto a = make_box(kUnitHalf);
    auto b = make_box(kUnitHalf, translation({0, 0.9f, 0}));
    ContactBuffer<4> contacts;
    ASSERT_TRUE(b->collide_box(*a, contacts.list));
    EXPECT_THAT(contacts[0].normal, Near({0, 1, 0}));
    EXPECT_NEAR(contacts[0].depth, 0.1f, 1e-6f);
}

TEST(BoxBoxContact, FullListKeepsItsLastRecordFreeAndTheTestStillAnswersTrue)
{
    auto a = make_box(kUnitHalf);
    auto b = make_box(kUnitHalf, translation({0.9f, 0, 0}));
    ContactBuffer<1> one;
    EXPECT_TRUE(a->collide_box(*b, one.list));
    EXPECT_EQ(one.list.count, 0);
    ContactBuffer<2> two;
    EXPECT_TRUE(a->collide_box(*b, two.list));
    EXPECT_TRUE(a->collide_box(*b, two.list));
    EXPECT_EQ(two.list.count, 1);
}

TEST(BoxBoxContact, EqualOverlapsOnBothBoxesFaceAxesPickTheFirstBox)
{
    auto a = make_box(kUnitHalf);
    // The second box turned half round about y: its first axis is +x, the
    // first box's -x, so both give the overlap 0.1 exactly.
    auto b = make_box(kUnitHalf, qrn::Matrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0.9f, 0, 0, 1));
    ContactBuffer<4> contacts;
    ASSERT_TRUE(a->collide_box(*b, contacts.list));
    EXPECT_NEAR(contacts[0].depth, 0.1f, 1e-6f);
    EXPECT_THAT(contacts[0].normal, Near({-1, 0, 0}));
    // A corner of the second box (at x = 0.4), not one of the first (x = 0.5).
    EXPECT_THAT(contacts[0].point, Near({0.4f, -0.5f, 0.5f}));
}

TEST(BoxBoxContact, CrossingEdgesTouchAlongTheirCommonPerpendicular)
{
    const float pi = std::numbers::pi_v<float>;
    const float root2 = std::sqrt(2.0f);
    // The lower box stands on an edge along x (top edge at y = sqrt 2), the
    // upper one on an edge along z that reaches 0.1 below that.
    auto a = make_box({1, 1, 1}, pose(pi / 4, 0, 0, {0, 0, 0}));
    auto b = make_box({1, 1, 1}, pose(0, 0, pi / 4, {0, 2 * root2 - 0.1f, 0}));
    ContactBuffer<4> contacts;
    ASSERT_TRUE(a->collide_box(*b, contacts.list));
    EXPECT_NEAR(contacts[0].depth, 0.1f, 1e-5f);
    EXPECT_THAT(contacts[0].normal, Near({0, -1, 0}));
    EXPECT_THAT(contacts[0].point, Near({0, root2, 0}, 1e-5f));

    // Just touching: the edges meet in one point, the normal is still the axis.
    auto touching = make_box({1, 1, 1}, pose(0, 0, pi / 4, {0, 2 * root2, 0}));
    ContactBuffer<4> touch;
    ASSERT_TRUE(a->collide_box(*touching, touch.list));
    EXPECT_NEAR(touch[0].depth, 0.0f, 1e-5f);
    EXPECT_THAT(touch[0].normal, Near({0, -1, 0}));
}

TEST(LineClosestPoints, FindsTheCommonPerpendicularOrZeroForParallelLines)
{
    double alpha = -1, beta = -1;
    line_closest_points({0, 0, 0}, {1, 0, 0}, {2, 1, 3}, {0, 0, 1}, alpha, beta);
    EXPECT_DOUBLE_EQ(alpha, 2.0);
    EXPECT_DOUBLE_EQ(beta, -3.0);
    line_closest_points({0, 0, 0}, {1, 0, 0}, {2, 1, 3}, {-1, 0, 0}, alpha, beta);
    EXPECT_EQ(alpha, 0.0);
    EXPECT_EQ(beta, 0.0);
}

// ---- randomized property test ----

// A box as the test generated it, in double precision.
struct ExactBox {
    Vector3d centre;
    Vector3d axis[3];  // rows of the placement, local x, y, z
    double half[3];
};

double projected(const ExactBox& box, const Vector3d& l)
{
    return box.half[0] * std::fabs(dot(box.axis[0], l)) + box.half[1] * std::fabs(dot(box.axis[1], l)) +
           box.half[2] * std::fabs(dot(box.axis[2], l));
}

// The least overlap of the two boxes over the fifteen separating axes and any
// extra axes: negative when they are apart, 0 when they touch.
double least_overlap(const ExactBox& a, const ExactBox& b, const std::vector<Vector3d>& extra = {})
{
    std::vector<Vector3d> axes(extra);
    for (int i = 0; i < 3; ++i) {
        axes.push_back(a.axis[i]);
        axes.push_back(b.axis[i]);
        for (int j = 0; j < 3; ++j) {
            const Vector3d l = cross(a.axis[i], b.axis[j]);
            if (length(l) > 1e-6) axes.push_back(l / length(l));
        }
    }
    double least = 1e300;
    for (const Vector3d& l : axes) {
        least = std::min(least, projected(a, l) + projected(b, l) - std::fabs(dot(b.centre - a.centre, l)));
    }
    return least;
}

struct RandomBox {
    std::unique_ptr<CollisionBox> shape;
    ExactBox exact;
};

RandomBox random_box(std::mt19937& rng, const qrn::Matrix* same_rotation)
{
    std::uniform_real_distribution<float> extent(0.2f, 2.0f);
    std::uniform_real_distribution<float> place(-2.0f, 2.0f);
    std::normal_distribution<double> gauss;
    qrn::Matrix m;
    if (same_rotation != nullptr) {
        m = *same_rotation;
    } else {
        double q[4] = {gauss(rng), gauss(rng), gauss(rng), gauss(rng)};
        const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        const Quaterniond unit{q[0] / l, q[1] / l, q[2] / l, q[3] / l};
        const Matrix3d r = rotation_matrix(unit);
        for (int row = 0; row < 3; ++row) {
            m.set_row(row, {static_cast<float>(r.row[row].x), static_cast<float>(r.row[row].y),
                            static_cast<float>(r.row[row].z)});
        }
    }
    m.set_translation({place(rng), place(rng), place(rng)});
    const Vector3 half{extent(rng), extent(rng), extent(rng)};

    RandomBox box{make_box(half, m), {}};
    box.exact.centre = {m.m[3][0], m.m[3][1], m.m[3][2]};
    for (int k = 0; k < 3; ++k) box.exact.axis[k] = normalized_or_zero(Vector3d{m.m[k][0], m.m[k][1], m.m[k][2]});
    box.exact.half[0] = half.x;
    box.exact.half[1] = half.y;
    box.exact.half[2] = half.z;
    return box;
}

TEST(BoxBoxContact, RandomPairsAreSeparatedByMovingApartAlongTheNormalByTheDepth)
{
    constexpr double kTolerance = 1e-4;
    std::mt19937 rng(20240917);
    int contacts_seen = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        RandomBox a = random_box(rng, nullptr);
        // Every fifth pair shares its orientation, so that all edges are parallel.
        RandomBox b = random_box(rng, trial % 5 == 0 ? &a.shape->transform() : nullptr);
        const double overlap = least_overlap(a.exact, b.exact);

        ContactBuffer<4> contacts;
        const bool touches = a.shape->collide_box(*b.shape, contacts.list);
        if (overlap > kTolerance) {
            ASSERT_TRUE(touches) << "trial " << trial << ", overlap " << overlap;
        }
        if (overlap < -kTolerance) {
            ASSERT_FALSE(touches) << "trial " << trial << ", overlap " << overlap;
        }
        if (!touches) continue;
        ++contacts_seen;

        ASSERT_EQ(contacts.list.count, 1);
        const ContactRecord& c = contacts[0];
        ASSERT_GE(c.depth, 0.0f) << "trial " << trial;
        EXPECT_NEAR(c.depth, std::max(overlap, 0.0), kTolerance) << "trial " << trial;
        const Vector3d normal{c.normal.x, c.normal.y, c.normal.z};
        ASSERT_NEAR(length(normal), 1.0, 1e-5) << "trial " << trial;

        // The normal points from b towards a: moving a along it by the depth
        // leaves the boxes at most touching.
        ExactBox moved = a.exact;
        moved.centre += normal * static_cast<double>(c.depth);
        EXPECT_LE(least_overlap(moved, b.exact, {normal}), kTolerance) << "trial " << trial;
    }
    // The placement range makes roughly half the pairs touch.
    EXPECT_GT(contacts_seen, 1000);
    EXPECT_LT(contacts_seen, 3500);
}

}  // namespace
