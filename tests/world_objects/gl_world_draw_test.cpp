// World objects of one model with two levels of detail, created through the
// object manager and drawn through the shared prototype on the real back end:
// the near object shows the near level, the farther ones the far level, and
// the collision box shows nowhere.

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/landscape/game_context.h"
#include "tests/support/memory_data_store.h"
#include "tests/world_objects/world_support.h"

namespace {

using qrn::testing::blue_of;
using qrn::testing::green_of;
using qrn::testing::red_of;

// One level: a lit body of one colour and a blue collision box on top of it.
std::string level_scene(const std::string& colour)
{
    return "<scene>\n  <material name=\"m\"/>\n"
           "  <light name=\"sun\" type=\"directional\" colour=\"ffffff\" rotation=\"0 180 0\"/>\n"
           "  <lightset name=\"lights\" lights=\"sun\"/>\n"
           "  <model name=\"body\" primitive=\"box\" size=\"1 1 1\" colours=\"" + colour +
           "\" materials=\"m\" lights=\"lights\"/>\n"
           "  <model name=\"hit\" primitive=\"box\" size=\"1 1 1\" position=\"0 1 0\" colours=\"0000ff\""
           " materials=\"m\" lights=\"lights\"><text>box</text></model>\n</scene>\n";
}

bool mostly_red(d3d8::D3DCOLOR c) { return red_of(c) > 60 && red_of(c) > 2 * green_of(c) && red_of(c) > 2 * blue_of(c); }
bool mostly_green(d3d8::D3DCOLOR c)
{
    return green_of(c) > 60 && green_of(c) > 2 * red_of(c) && green_of(c) > 2 * blue_of(c);
}
bool mostly_blue(d3d8::D3DCOLOR c) { return blue_of(c) > 60 && blue_of(c) > 2 * red_of(c) && blue_of(c) > 2 * green_of(c); }

class GlWorldDraw : public qrn::testing::GlDrawTest {
protected:
    void SetUp() override
    {
        std::ifstream file(CORVANE_RENDER_METHODS);
        ASSERT_TRUE(file) << CORVANE_RENDER_METHODS;
        std::stringstream text;
        text << file.rdbuf();
        qrn::Archive methods = corvane_test::fixed_archive("render_methods.txt", text.str());
        context_.render_methods().parse(methods);
        std::ifstream fragments(CORVANE_FRAGMENTS, std::ios::binary);
        std::stringstream fragment_bytes;
        fragment_bytes << fragments.rdbuf();
        tree_.write("data/d3d/fragments.nvo", fragment_bytes.str());
        make_device();

        tree_.write_model("tower", "tower-a.QUORIN", level_scene("ff0000"));
        tree_.write_model("tower", "tower-b.QUORIN", level_scene("00ff00"));
        tree_.index();
        camera_.field_of_view = std::numbers::pi_v<float> / 2.0f;
        camera_.far_distance = 10000.0f;
        camera_.update_transforms();
        qrn::RenderingEnvironment::instance()->camera = &camera_;
    }
    void TearDown() override
    {
        qrn::RenderingEnvironment::instance()->camera = nullptr;
        GlDrawTest::TearDown();
    }

    world_test::DataTree tree_{false};
    landscape_test::GameContext game_;
    qrn::Camera camera_;
};

TEST_F(GlWorldDraw, TheNearObjectShowsTheNearLevelTheFarOnesTheFarLevelAndNoBoxShows)
{
    game_.context.object_detail = 0.5f;  // the far level from a quarter of the far distance on
    ObjectManager manager(nullptr, *device_);
    struct Placed {
        qrn::Vector3 at;
        float size;
    };
    // Left and near, in the middle farther, right and farthest (the camera looks along -z).
    const Placed places[] = {{{-500, 0, -1000}, 600}, {{0, 0, -4000}, 1600}, {{5000, 0, -8000}, 3000}};
    std::vector<LODObject3D*> objects;
    for (const Placed& p : places) {
        auto* object = static_cast<LODObject3D*>(
            manager.create_object("objects", "tower", class_id::CollisionObject3D, true, false));
        qrn::Matrix scale;
        scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = p.size;
        object->set_local_orientation(scale);
        object->set_position(p.at);
        object->update_transforms();
        objects.push_back(object);
    }
    EXPECT_EQ(objects[0]->level(), 0);
    EXPECT_EQ(objects[1]->level(), 1);
    EXPECT_EQ(objects[2]->level(), 1);
    frame(0xFF000000, [&] {
        for (LODObject3D* object : objects) object->render(*device_);
    });
    EXPECT_TRUE(mostly_red(pixel(14, 32))) << std::hex << pixel(14, 32);
    EXPECT_TRUE(mostly_green(pixel(32, 32))) << std::hex << pixel(32, 32);
    EXPECT_TRUE(mostly_green(pixel(56, 32))) << std::hex << pixel(56, 32);
    for (std::uint32_t y = 0; y < kSize; ++y)
        for (std::uint32_t x = 0; x < kSize; ++x) ASSERT_FALSE(mostly_blue(pixel(x, y))) << x << ", " << y;
}

}  // namespace
