#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/math/fast_sqrt.h"
#include "engine/math/gquat.h"
#include "engine/math/matrix.h"
#include "engine/math/plane.h"
#include "engine/math/vector3.h"

namespace qrn {
namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;

void expect_near(const Matrix& actual, const Matrix& expected, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], tolerance) << "at " << r << "," << c;
    }
}

void expect_near(const Vector3& actual, const Vector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expect_near(const GQuat& actual, const GQuat& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

Matrix rotation(float a, float b, float c)
{
    Matrix m;
    m.set_rotation(a, b, c);
    return m;
}

Matrix translation(const Vector3& t)
{
    Matrix m;
    m.set_translation(t);
    return m;
}

// ---- Matrix::invert ----

TEST(MatrixInvert, IdentityAndDiagonalInvertExactly)
{
    Matrix identity;
    EXPECT_TRUE(identity.invert());
    EXPECT_EQ(identity, Matrix::identity());

    Matrix diagonal(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1);
    EXPECT_TRUE(diagonal.invert());
    EXPECT_EQ(diagonal, Matrix(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1));
}

TEST(MatrixInvert, GeneralMatrixTimesItsInverseIsTheIdentity)
{
    const Matrix original(2, -1, 0.5f, 0, 1, 3, -2, 0.25f, 0, 1, 4, -1, 7, -3, 2, 1);
    Matrix inverse = original;
    EXPECT_TRUE(inverse.invert());
    expect_near(original * inverse, Matrix::identity());
    expect_near(inverse * original, Matrix::identity());
}

TEST(MatrixInvert, ZeroFirstColumnStopsAtOnceAndLeavesTheMatrixAlone)
{
    const Matrix singular(0, 1, 2, 3, 0, 5, 6, 7, 0, 9, 10, 11, 0, 13, 14, 15);
    Matrix m = singular;
    EXPECT_FALSE(m.invert());
    EXPECT_EQ(m, singular);
}

TEST(MatrixInvert, PivotIsTheLastRowBeatingTheDiagonalNotTheLargest)
{
    // Column 0 holds 1, 3, 2, 0: rows 1 and 2 both beat the diagonal, so row 2
    // (the last) is the pivot. Column 1 is zero, so the elimination stops right
    // after column 0 and shows which row was chosen: the pivot row, scaled to 1,
    // is now row 0; had the largest (row 1) been taken, row 0 would be (1, 0, 0, 1/3).
    Matrix m(1, 0, 1, 0,  //
             3, 0, 0, 1,  //
             2, 0, 4, 6,  //
             0, 0, 0, 1);
    EXPECT_FALSE(m.invert());
    EXPECT_EQ(m.row(0), Vector3(1, 0, 2));
    EXPECT_EQ(m.m[0][3], 3.0f);
    EXPECT_EQ(m.m[1][0], 0.0f);              // row 1 was eliminated against the pivot
    EXPECT_EQ(m.row(2), Vector3(0, 0, -1));  // former row 0 minus the pivot row
}

TEST(MatrixInvert, RigidInverseMatchesTheGeneralInverse)
{
    Matrix rigid = rotation(0.3f, -1.1f, 2.0f) * translation({4, -5, 6});
    Matrix general = rigid;
    EXPECT_TRUE(general.invert());
    rigid.invert_rigid();
    expect_near(rigid, general);
}

// ---- Matrix::invert_rigid, orthonormalize, set_rotation, product ----

TEST(MatrixInvertRigid, TransposesTheRotationAndMapsTheTranslationToTheOrigin)
{
    Matrix m = rotation(0, 0, kHalfPi);
    m.set_translation({1, 2, 3});
    const Matrix before = m;
    m.invert_rigid();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(m.m[r][c], before.m[c][r]);
    }
    expect_near(m.transform_point({1, 2, 3}), {0, 0, 0});
    expect_near(before.transform_point(m.transform_point({5, -1, 2})), {5, -1, 2});
}

TEST(MatrixOrthonormalize, RestoresAnOrthonormalRightHandedBasisAndKeepsTheTranslation)
{
    Matrix m(2, 0, 0, 0.5f,  //
             1, 3, 0, 0.5f,  //
             9, 9, 9, 0.5f,  //
             7, 8, 9, 1);
    m.orthonormalize();
    expect_near(m.row(0), {1, 0, 0});
    expect_near(m.row(1), {0, 1, 0});
    expect_near(m.row(2), {0, 0, 1});
    EXPECT_EQ(m.translation(), Vector3(7, 8, 9));
    EXPECT_EQ(m.m[0][3], 0.5f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(MatrixOrthonormalize, RowsShorterThanTheThresholdBecomeZero)
{
    Matrix tiny_x(0.00005f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    tiny_x.orthonormalize();
    EXPECT_EQ(tiny_x.row(0), Vector3(0, 0, 0));
    EXPECT_EQ(tiny_x.row(1), Vector3(0, 1, 0));
    EXPECT_EQ(tiny_x.row(2), Vector3(0, 0, 0));

    // Row 1 parallel to row 0: nothing is left after the projection is removed.
    Matrix parallel(1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    parallel.orthonormalize();
    EXPECT_EQ(parallel.row(1), Vector3(0, 0, 0));
}

TEST(MatrixSetRotation, ZeroAnglesGiveTheIdentityAndAQuarterTurnAboutZTurnsXIntoY)
{
    EXPECT_EQ(rotation(0, 0, 0), Matrix::identity());
    expect_near(rotation(0, 0, kHalfPi).transform_direction({1, 0, 0}), {0, 1, 0});
    expect_near(rotation(kHalfPi, 0, 0).transform_direction({0, 1, 0}), {0, 0, 1});
    expect_near(rotation(0, kHalfPi, 0).transform_direction({0, 0, 1}), {1, 0, 0});
}

TEST(MatrixSetRotation, AppliesXThenYThenZAndSetsNoTranslation)
{
    const float a = 0.4f, b = -0.7f, c = 1.3f;
    expect_near(rotation(a, b, c), rotation(a, 0, 0) * rotation(0, b, 0) * rotation(0, 0, c));
    Matrix m = translation({1, 2, 3});
    m.set_rotation(a, b, c);
    EXPECT_EQ(m.translation(), Vector3(0, 0, 0));
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(MatrixProduct, LeftFactorAppliesFirst)
{
    const Matrix move_then_turn = translation({1, 0, 0}) * rotation(0, 0, kHalfPi);
    expect_near(move_then_turn.transform_point({0, 0, 0}), {0, 1, 0});
    const Matrix turn_then_move = rotation(0, 0, kHalfPi) * translation({1, 0, 0});
    expect_near(turn_then_move.transform_point({0, 0, 0}), {1, 0, 0});
    expect_near(turn_then_move.transform_direction({1, 0, 0}), {0, 1, 0});
}

// ---- GQuat ----

TEST(GQuat, ZeroQuaternionGivesTheIdentityMatrixAndNormalisesToTheIdentity)
{
    EXPECT_EQ(GQuat(0, 0, 0, 0).to_matrix(), Matrix::identity());
    GQuat zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_EQ(zero, GQuat(0, 0, 0, 1));
}

TEST(GQuat, IdentityMatrixGivesTheNegativeIdentityQuaternion)
{
    GQuat q(5, 5, 5, 5);
    q.from_matrix(Matrix::identity());
    EXPECT_EQ(q, GQuat(0, 0, 0, -1));
}

TEST(GQuat, FromMatrixRoundTripsEveryBranch)
{
    const float pi = std::numbers::pi_v<float>;
    struct Case {
        const char* name;
        Matrix rotation;
    };
    const Case cases[] = {
        {"small angle (trace branch)", rotation(0.2f, -0.1f, 0.3f)},
        {"half turn about x", rotation(pi, 0, 0)},
        {"half turn about y", rotation(0, pi, 0)},
        {"half turn about z", rotation(0, 0, pi)},
        {"large mixed angle", rotation(2.5f, 0.4f, -2.8f)},
        {"near half turn about y", rotation(0.1f, 3.0f, 0.05f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GQuat q;
        q.from_matrix(c.rotation);
        EXPECT_NEAR(q.length(), 1.0f, 1e-5f);
        expect_near(q.to_matrix(), c.rotation);
    }
}

TEST(GQuat, AxisAngleMatrixMatchesSetRotation)
{
    const GQuat about_z = GQuat::from_axis_angle({0, 0, 1}, 0.8f);
    expect_near(about_z.to_matrix(), rotation(0, 0, 0.8f));
    const GQuat about_x = GQuat::from_axis_angle({1, 0, 0}, -1.2f);
    expect_near(about_x.to_matrix(), rotation(-1.2f, 0, 0));
    // A non-unit quaternion is scaled by to_matrix.
    expect_near((about_z * 3.0f).to_matrix(), rotation(0, 0, 0.8f));
}

TEST(GQuat, ProductComposesRotations)
{
    EXPECT_EQ(GQuat(1, 0, 0, 0) * GQuat(0, 1, 0, 0), GQuat(0, 0, 1, 0));  // i j = k
    EXPECT_EQ(GQuat(0, 1, 0, 0) * GQuat(1, 0, 0, 0), GQuat(0, 0, -1, 0));
    const GQuat a = GQuat::from_axis_angle({0, 0, 1}, 0.5f);
    const GQuat b = GQuat::from_axis_angle({0, 0, 1}, 0.25f);
    expect_near(a * b, GQuat::from_axis_angle({0, 0, 1}, 0.75f));
}

TEST(GQuatSlerp, EndsAreTheInputsOnTheShorterArc)
{
    const GQuat q1 = GQuat::from_axis_angle({0, 0, 1}, 0.0f);
    const GQuat q2 = GQuat::from_axis_angle({0, 1, 0}, 2.0f);
    expect_near(GQuat::slerp(q1, q2, 0), q1);
    expect_near(GQuat::slerp(q1, q2, 1), q2);
    expect_near(GQuat::slerp(q1, -q2, 1), q2);  // q1 . -q2 < 0: the target is negated
    expect_near(GQuat::slerp(q1, q2, 0.5f), GQuat::from_axis_angle({0, 1, 0}, 1.0f));
}

TEST(GQuatSlerp, CloseQuaternionsBlendLinearlyAndNormalise)
{
    // cos = 0.96 exactly: at or above 0.95 the normalised linear blend is used.
    const GQuat q1(0, 0, 0, 1);
    const GQuat q2(0.28f, 0, 0, 0.96f);
    const GQuat result = GQuat::slerp(q1, q2, 0.5f);
    GQuat blend = q1 + (q2 - q1) * 0.5f;
    blend.normalize();
    EXPECT_EQ(result, blend);
    EXPECT_NEAR(result.length(), 1.0f, 1e-6f);
}

TEST(GQuatSlerpWithSpins, NoSpinMatchesSlerpAndOneSpinEndsOnTheNegatedTarget)
{
    const GQuat q1 = GQuat::from_axis_angle({1, 0, 0}, 0.3f);
    const GQuat q2 = GQuat::from_axis_angle({0, 1, 0}, 1.7f);
    expect_near(GQuat::slerp_with_spins(q1, q2, 0.3f, 0), GQuat::slerp(q1, q2, 0.3f));

    expect_near(GQuat::slerp_with_spins(q1, q2, 0, 1), q1);
    expect_near(GQuat::slerp_with_spins(q1, q2, 1, 1), -q2);
}

TEST(GQuatSlerpWithSpins, EqualInputsUseLinearWeights)
{
    const GQuat q = GQuat::from_axis_angle({0, 0, 1}, 1.0f);
    expect_near(GQuat::slerp_with_spins(q, q, 0.25f, 3), q);
    // Opposite inputs are the same rotation: the weight of q2 flips sign.
    expect_near(GQuat::slerp_with_spins(q, -q, 0.25f, 0), q);
}

// ---- Plane ----

TEST(PlaneIntersectSegment, CasesAgainstTheHorizontalPlaneAtHeightTwo)
{
    const Plane plane{{0, 0, 1}, 2};
    struct Case {
        const char* name;
        Vector3 p0, p1;
        float t;
        Vector3 point;  // expected output; (9, 9, 9) means untouched
    };
    const Case cases[] = {
        {"crosses halfway", {0, 0, 0}, {0, 0, 4}, 0.5f, {0, 0, 2}},
        {"ends on the plane", {1, 1, 0}, {1, 1, 2}, 1.0f, {1, 1, 2}},
        {"starts on the plane", {0, 0, 2}, {0, 0, 5}, -1.0f, {9, 9, 9}},
        {"parallel", {0, 0, 0}, {3, 1, 0}, -1.0f, {9, 9, 9}},
        {"stops short", {0, 0, 0}, {0, 0, 1}, -1.0f, {9, 9, 9}},
        {"points away", {0, 0, 0}, {0, 0, -4}, -1.0f, {9, 9, 9}},
        {"from above", {2, 0, 6}, {2, 0, 0}, 4.0f / 6.0f, {2, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 point(9, 9, 9);
        EXPECT_FLOAT_EQ(plane.intersect_segment(c.p0, c.p1, point), c.t);
        expect_near(point, c.point);
    }
}

TEST(PlaneIntersectSegment, NonUnitNormalScalesTheDistance)
{
    // n . x = d (n . n): the plane passes through d * n, here (0, 0, 1).
    const Plane plane{{0, 0, 2}, 0.5f};
    Vector3 point;
    EXPECT_FLOAT_EQ(plane.intersect_segment({0, 0, 0}, {0, 0, 4}, point), 0.25f);
    expect_near(point, {0, 0, 1});
}

// ---- fast_sqrt ----

TEST(FastSqrt, ExactPowersOfFourAndTheRoundedRootOfTwo)
{
    init_sqrt_tables();
    EXPECT_EQ(fast_sqrt(4.0f), 2.0f);
    EXPECT_EQ(fast_sqrt(0.25f), 0.5f);
    EXPECT_EQ(fast_sqrt(1.0f), 1.0f);
    EXPECT_EQ(fast_sqrt(16384.0f), 128.0f);
    EXPECT_EQ(fast_sqrt(2.0f), std::sqrt(2.0f));
}

TEST(FastSqrt, ZeroGivesATinyPositiveNumberWithAFiniteReciprocal)
{
    const float root = fast_sqrt(0.0f);
    EXPECT_GT(root, 0.0f);
    EXPECT_LT(root, 1e-19f);
    EXPECT_TRUE(std::isfinite(1.0f / root));
    EXPECT_EQ(0.0f * (1.0f / root), 0.0f);
}

TEST(FastSqrt, UsesOnlyTheTop15MantissaBitsAndStaysWithinTheirPrecision)
{
    // A sweep over several octaves of both exponent parities.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(0.01f); bits < std::bit_cast<std::uint32_t>(1000.0f);
         bits += 9973) {
        const float x = std::bit_cast<float>(bits);
        const float truncated = std::bit_cast<float>(bits & ~0xFFu);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast_sqrt(x)), std::bit_cast<std::uint32_t>(fast_sqrt(truncated))) << x;
        ASSERT_NEAR(fast_sqrt(x), std::sqrt(x), std::sqrt(x) * 0x1p-15f) << x;
    }
}

}  // namespace
}  // namespace qrn
