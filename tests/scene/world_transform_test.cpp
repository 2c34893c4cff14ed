// The world matrices a scene node works out on update, checked bit for bit
// against the matrix operations they are made of, and the camera's tangent of
// half its field of view, which objects read on every update.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "engine/math/matrix.h"
#include "engine/scene/camera.h"
#include "engine/scene/object3d.h"

namespace qrn {
namespace {

// Rows 0..2 of `local` as directions and row 3 as a point, carried by `frame`.
Matrix carried(const Matrix& local, const Matrix& frame)
{
    Matrix out;
    for (int r = 0; r < 3; ++r) out.set_row(r, frame.transform_direction(local.row(r)));
    out.set_row(3, frame.transform_point(local.row(3)));
    return out;
}

void expect_same_bits(const Matrix& actual, const Matrix& expected, const char* what)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.m[r][c]), std::bit_cast<std::uint32_t>(expected.m[r][c]))
                << what << " [" << r << "][" << c << "]";
}

TEST(WorldTransform, ChildAndOffsetMatricesAreTheParentsTransformsOfTheLocalRowsBitForBit)
{
    std::mt19937 random{96};
    std::uniform_real_distribution<float> value(-3000.0f, 3000.0f), unit(-1.0f, 1.0f);
    const auto random_matrix = [&](float scale) {
        Matrix m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m.m[r][c] = unit(random) * scale;
        m.set_row(3, {value(random), value(random), value(random)});
        return m;
    };
    for (int round = 0; round < 50; ++round) {
        Object3D parent, child;
        child.set_parent(&parent);
        parent.set_local_orientation(random_matrix(1.0f));
        parent.set_position({value(random), value(random), value(random)});
        child.set_local_orientation(random_matrix(round % 2 ? 1.0f : 7.5f));
        child.set_position({value(random), value(random), value(random)});
        child.set_offset_matrix(random_matrix(0.5f));
        parent.update_transforms();
        child.update_transforms();

        Matrix own = child.local_orientation();
        own.set_row(3, child.position());
        const Matrix world = carried(own, parent.world_matrix());
        expect_same_bits(child.world_matrix(), world, "world");
        expect_same_bits(child.object_to_world(), carried(child.offset_matrix(), world), "object to world");
        // The affine rows' column 3 is reset by the carrying.
        EXPECT_EQ(child.world_matrix().m[3][3], 1.0f);
        EXPECT_EQ(child.world_matrix().m[0][3], 0.0f);
    }
}

TEST(WorldTransform, ACameraTangentFollowsEveryChangeOfTheFieldOfView)
{
    Camera camera;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Repeats, returns to an earlier value, signed zeros and a NaN in between.
    for (const float fov : {0.7853982f, 0.7853982f, 1.5707964f, 0.0f, -0.0f, 2.5f, nan, 0.7853982f, 3.1f, 1e-30f}) {
        camera.field_of_view = fov;
        const float expected = std::tan(fov * 0.5f);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(camera.half_fov_tangent()), std::bit_cast<std::uint32_t>(expected))
            << "field of view " << fov;
    }
    // A copy answers for its own lens, not for the one it was copied from.
    Camera copy = camera;
    copy.field_of_view = 1.0f;
    EXPECT_EQ(copy.half_fov_tangent(), std::tan(0.5f));
    EXPECT_EQ(camera.half_fov_tangent(), std::tan(1e-30f * 0.5f));
}

}  // namespace
}  // namespace qrn
