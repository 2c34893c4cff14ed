#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "engine/scene/camera.h"
#include "scene_support.h"

namespace qrn {
namespace {

using corvane_test::record;
using corvane_test::u32_bytes;
using namespace qrn::testing;

TEST(Camera, StartsWithItsLensValuesAndEveryCachedBitSet)
{
    const Camera camera;
    EXPECT_EQ(camera.field_of_view, 0.7853982f);
    EXPECT_EQ(camera.lens_value, 160.0f);
    EXPECT_EQ(camera.near_distance, 10.0f);
    EXPECT_EQ(camera.far_distance, 1000.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(camera.vertical_scale), 0x3FAAAAABu);
    EXPECT_EQ(camera.reserved_word, 0u);  // a copy never carries stray bytes
    EXPECT_EQ(camera.aspect_width, 1.0f);
    EXPECT_EQ(camera.cache_flags(), 0xFFFFFFFFu);
    for (const auto& plane : camera.frustum().planes()) {
        EXPECT_EQ(plane.point, Vector3());
        EXPECT_EQ(plane.normal, Vector3());
    }
    Camera other;
    EXPECT_EQ(other.cast(Camera::type_id), &other);
    EXPECT_EQ(other.cast(Object3D::type_id), static_cast<Object3D*>(&other));
    EXPECT_EQ(other.cast(0x3A6E0F0D), nullptr);
    EXPECT_TRUE(other.is_a(Object3D::type_id));
}

TEST(Frustum, PointsOfADefaultAndAWideCamera)
{
    Camera standard;
    standard.update_transforms();
    Camera wide;
    wide.field_of_view = 3.1415927f / 2;
    wide.update_transforms();
    const struct {
        const char* what;
        const Camera& camera;
        Vector3 point;
        bool inside;
    } cases[] = {
        {"straight ahead", standard, {0, 0, -20}, true},
        {"before the near plane", standard, {0, 0, -5}, false},
        {"on the near plane", standard, {0, 0, -10}, true},
        {"behind the far plane", standard, {0, 0, -1001}, false},
        {"behind the camera", standard, {0, 0, 20}, false},
        {"inside the right plane", wide, {19, 0, -20}, true},
        {"outside the right plane", wide, {21, 0, -20}, false},
        {"inside the left plane", wide, {-19, 0, -20}, true},
        {"outside the left plane", wide, {-21, 0, -20}, false},
        {"inside the top plane (0.75)", wide, {0, 14, -20}, true},
        {"outside the top plane", wide, {0, 16, -20}, false},
        {"outside the bottom plane", wide, {0, -16, -20}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.camera.frustum().contains_point(c.point), c.inside) << c.what;
}

TEST(Frustum, FollowsTheCameraIntoTheWorld)
{
    Object3D rig;
    rig.set_position({100, 0, 0});
    Matrix turn;
    turn.set_rotation(0, 0, 1.5707964f);  // -Z stays -Z; the camera's x turns to the world's y
    rig.set_local_orientation(turn);
    rig.update_world_transform();
    Camera camera;
    camera.field_of_view = 3.1415927f / 2;
    camera.set_parent(&rig);
    camera.update_transforms();
    EXPECT_TRUE(camera.frustum().contains_point({100, 19, -20}));
    EXPECT_FALSE(camera.frustum().contains_point({100, 21, -20}));
    EXPECT_FALSE(camera.frustum().contains_point({0, 0, -20}));
}

TEST(Frustum, SpheresAndBoxes)
{
    Camera camera;
    camera.field_of_view = 3.1415927f / 2;
    camera.update_transforms();
    const Frustum& f = camera.frustum();
    EXPECT_TRUE(f.contains_sphere({0, 0, -5}, 6));  // 5 units before the near plane
    EXPECT_FALSE(f.contains_sphere({0, 0, -5}, 4));
    EXPECT_TRUE(f.contains_sphere({0, 0, -500}, 0));
    EXPECT_TRUE(f.contains_box({-1, -1, -30}, {1, 1, -20}));
    EXPECT_TRUE(f.contains_box({15, -1, -21}, {30, 1, -19}));  // straddles the right plane
    EXPECT_FALSE(f.contains_box({30, -1, -21}, {40, 1, -19}));
    EXPECT_FALSE(f.contains_box({-1, -1, 5}, {1, 1, 8}));  // behind the camera
}

TEST(Frustum, BoundingSphereReachesTheFarCorners)
{
    Camera camera;
    camera.field_of_view = 3.1415927f / 2;
    camera.update_transforms();
    Vector3 centre;
    float radius = 0;
    camera.frustum().bounding_sphere(centre, radius);
    EXPECT_NEAR(centre.z, -505.0f, 1e-3f);
    // The far corner (-1000, -750, -1000) is further from the centre than the near one.
    EXPECT_NEAR(radius, std::sqrt(1000.0f * 1000.0f + 750.0f * 750.0f + 495.0f * 495.0f), 0.05f);
}

TEST(Camera, ProjectionAndFrustumAreDifferentAboutTheVerticalScale)
{
    Camera camera;
    camera.update_transforms();
    const Matrix projection = camera.projection_matrix();
    const auto planes = camera.frustum().planes();
    const double t = std::tan(0.7853982 / 2);
    EXPECT_FLOAT_EQ(projection.m[0][0], static_cast<float>(1 / t));
    EXPECT_FLOAT_EQ(projection.m[1][1], static_cast<float>(1 / t * 1.3333334));
    EXPECT_FLOAT_EQ(projection.m[2][2], 1000.0f / 990.0f);
    EXPECT_EQ(projection.m[2][3], 1.0f);
    EXPECT_EQ(projection.m[3][2], -projection.m[2][2] * 10.0f);
    EXPECT_EQ(projection.m[3][3], 0.0f);
    camera.vertical_scale = 2;
    camera.update_transforms();
    EXPECT_NE(camera.projection_matrix().m[1][1], projection.m[1][1]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(camera.frustum().planes()[k].normal, planes[k].normal) << k;
}

TEST(Camera, ChannelsTwoToFourDriveTheLens)
{
    ConstFloatController fov(1.0f), far_plane(50.0f), near_plane(2.0f);
    Camera camera;
    camera.assign_channels({{},
                            {},
                            {&fov, AnimationChannel::kFloat, Camera::type_id},
                            {&far_plane, AnimationChannel::kFloat, Camera::type_id},
                            {&near_plane, AnimationChannel::kFloat, Camera::type_id}});
    camera.update_transforms();
    EXPECT_EQ(camera.field_of_view, 1.0f);
    EXPECT_EQ(camera.far_distance, 50.0f);
    EXPECT_EQ(camera.near_distance, 2.0f);
    EXPECT_FALSE(camera.frustum().contains_point({0, 0, -51}));
    EXPECT_TRUE(camera.frustum().contains_point({0, 0, -3}));
}

TEST(Camera, ProjectPointAndWorldToScreen)
{
    Camera camera;
    camera.far_distance = 20;  // the depth scale becomes exactly 2
    camera.update_transforms();
    float out[3] = {7, 7, 7};
    // cz = 2 * 15 - 20 = near: not beyond the near distance.
    EXPECT_FALSE(camera.project_point(0, 0, -15, out));
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[2], 7.0f);
    ASSERT_TRUE(camera.project_point(0, 0, -18, out));
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_FLOAT_EQ(out[2], 16.0001f);
    ASSERT_TRUE(camera.project_point(0, 1, -18, out));
    EXPECT_LT(out[1], 0.5f);  // above the axis is nearer the top

    float screen[2] = {9, 9};
    camera.world_to_screen({0, 0, -18}, screen);
    EXPECT_EQ(screen[0], 0.0f);
    EXPECT_EQ(screen[1], -0.0f);
    camera.world_to_screen({0, 1, -18}, screen);
    EXPECT_LT(screen[1], 0.0f);
    camera.world_to_screen({1, 0, -18}, screen);
    EXPECT_GT(screen[0], 0.0f);
    camera.world_to_screen({0, 0, 0}, screen);  // w = 0: no division
    EXPECT_TRUE(std::isfinite(screen[0]) && std::isfinite(screen[1]));
}

TEST(Camera, ViewMatrixTurnsMinusZIntoPlusZ)
{
    Camera camera;
    camera.set_position({1, 2, 3});
    camera.update_transforms();
    const Vector3 ahead = camera.view_matrix().transform_point({1, 2, -7});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-6f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-6f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-5f);
    const Vector3 up = camera.view_matrix().transform_point({1, 3, 3});
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

TEST(Camera, RecordsRoundTripAndPostLoadLeavesEverythingCurrent)
{
    register_scene_test_classes();
    ClassRegistry::instance().register_class(Camera::type_id, &ClassRegistry::make<Camera>);
    std::string lens;
    for (float v : {1.2f, 1.0f, 0.5f, 300.0f, 1.5f}) lens += f32_bytes(v);
    const std::string file = u32_bytes(1) + record(Camera::type_id, 1, plain_node_data("eye", 0, {0, 0, 5}) + lens);
    const auto database = load_file(file);
    const auto& loaded = dynamic_cast<Camera&>(*database->objects()[0]);
    EXPECT_EQ(loaded.field_of_view, 1.2f);
    EXPECT_EQ(loaded.lens_value, 1.0f);
    EXPECT_EQ(loaded.near_distance, 0.5f);
    EXPECT_EQ(loaded.far_distance, 300.0f);
    EXPECT_EQ(loaded.vertical_scale, 1.5f);
    EXPECT_EQ(save_file(*database), file);

    Camera fresh;
    fresh.field_of_view = 1.2f;
    fresh.near_distance = 0.5f;
    fresh.far_distance = 300.0f;
    fresh.vertical_scale = 1.5f;
    fresh.set_position({0, 0, 5});
    fresh.update_transforms();
    EXPECT_EQ(loaded.view_matrix(), fresh.view_matrix());
    EXPECT_EQ(loaded.projection_matrix(), fresh.projection_matrix());
    EXPECT_TRUE(loaded.frustum().contains_point({0, 0, 0}));
    EXPECT_FALSE(loaded.frustum().contains_point({0, 0, 6}));
}

}  // namespace
}  // namespace qrn
