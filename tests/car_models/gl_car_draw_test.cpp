// A car with a damage blend drawn on the real back end (hidden window,
// OpenGL): the object manager's pass draws the wheels where the car placed
// them but not the chassis body, which the blend has taken over; Car::render
// draws the body at the chassis, and it follows the car when the car moves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "Source/Landscape/ObjectManager.h"
#include "Source/Landscape/WorldObjects.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "tests/car/car_world_base.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/landscape/game_context.h"
#include "tests/support/memory_data_store.h"
#include "tools/lib/model_file.h"
#include "tools/lib/scene_description.h"
#include "tools/lib/zml_source.h"

namespace {

using qrn::testing::blue_of;
using qrn::testing::green_of;
using qrn::testing::red_of;

// A model file of one lit box of a colour.
std::string box_model(const std::string& name, const std::string& size, const std::string& colour)
{
    const std::string scene =
        "<scene>\n  <material name=\"m\"/>\n"
        "  <light name=\"sun\" type=\"directional\" colour=\"ffffff\" rotation=\"0 180 0\"/>\n"
        "  <lightset name=\"lights\" lights=\"sun\"/>\n"
        "  <model name=\"" + name + "\" primitive=\"box\" size=\"" + size + "\" colours=\"" + colour +
        "\" materials=\"m\" lights=\"lights\"/>\n</scene>\n";
    const qrn::tools::SceneObjects objects = qrn::tools::build_scene(qrn::tools::ZmlSource("t.scene", scene));
    return qrn::tools::model_file(objects.file_order());
}

bool mostly_red(d3d8::D3DCOLOR c) { return red_of(c) > 60 && red_of(c) > 2 * green_of(c) && red_of(c) > 2 * blue_of(c); }
bool mostly_green(d3d8::D3DCOLOR c)
{
    return green_of(c) > 60 && green_of(c) > 2 * red_of(c) && green_of(c) > 2 * blue_of(c);
}

std::string read_file(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The car world over the real object manager on the test's device, in the
// working folder that holds the cars' models.
class GlCarWorld : public car_test::CarWorldBase {
public:
    GlCarWorld() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder.path()); }
    ~GlCarWorld()
    {
        test_world::install_object_manager(world.playfield(), nullptr);
        std::filesystem::current_path(previous_);
    }
    ObjectManager& objects() { return *world.playfield().object_manager(); }
    void write_model(const std::string& file, const std::string& bytes)
    {
        folder.write("data/graphics/vehicles/buggy/" + file, bytes);
    }

private:
    std::filesystem::path previous_;
};

class GlCarDraw : public qrn::testing::GlDrawTest {
protected:
    void SetUp() override
    {
        qrn::Archive methods =
            corvane_test::fixed_archive("render_methods.txt", read_file(CORVANE_RENDER_METHODS));
        context_.render_methods().parse(methods);
        world_ = std::make_unique<GlCarWorld>();
        world_->folder.write("data/d3d/fragments.nvo", read_file(CORVANE_FRAGMENTS));
        make_device();
        // Models and textures the manager loads are the window device's.
        test_world::install_object_manager(world_->world.playfield(), std::make_unique<ObjectManager>(nullptr, *device_));
        game_.context.render_device = device_.get();

        // The camera at the origin looks along -z; the car stands 400 ahead.
        camera_.field_of_view = std::numbers::pi_v<float> / 2.0f;
        camera_.far_distance = 10000.0f;
        camera_.update_transforms();
        environment_.camera = &camera_;
    }
    void TearDown() override
    {
        car_.reset();
        environment_.camera = nullptr;
        game_.context.render_device = nullptr;
        world_.reset();
        GlDrawTest::TearDown();
    }

    // The buggy: a red body ("chassi", 200 long along x) with a broken
    // chassis for the dents, and green wheels 240 apart.
    Car& load_buggy()
    {
        world_->write_model("chassis-a.QUORIN", box_model("chassi", "200 60 100", "ff0000"));
        world_->write_model("wreck-a.QUORIN", box_model("chassi", "180 40 90", "ff0000"));
        world_->write_model("wheel_f.QUORIN", box_model("tyre", "30 80 80", "00ff00"));
        world_->write_model("wheel_b.QUORIN", box_model("tyre", "30 80 80", "00ff00"));
        car_test::Profile profile = car_test::drivable_profile();
        profile.set_text("properties", "broken_chassis_mesh", "wreck");
        world_->add_profile("buggy", profile);
        car_ = world_->load("buggy");
        return *car_;
    }

    // A frame of the manager's pass, and the car's own draw when asked.
    void draw(bool car_draws)
    {
        world_->objects().update_animations();
        frame(0xFF000000, [&] {
            world_->objects().render(0.0f, 0.0f, 0.0f, 10000.0f);
            if (car_draws) car_->render();
        });
    }

    // Screen columns of world x at the car's distance (a 90-degree view 64 wide).
    static std::uint32_t column(float x) { return static_cast<std::uint32_t>(32.0f + x / 400.0f * 32.0f); }

    landscape_test::GameContext game_;
    qrn::RenderingEnvironment environment_;
    std::unique_ptr<GlCarWorld> world_;
    std::unique_ptr<Car> car_;
    qrn::Camera camera_;
};

TEST_F(GlCarDraw, TheCarDrawsItsBodyAtTheChassisAndTheManagerItsWheels)
{
    Car& car = load_buggy();
    car.move_to({0.0f, 0.0f, -400.0f}, false, false);

    // The manager's pass alone: the wheels at both ends, no body between them.
    draw(false);
    EXPECT_TRUE(mostly_green(pixel(column(120.0f), 32))) << std::hex << pixel(column(120.0f), 32);
    EXPECT_TRUE(mostly_green(pixel(column(-120.0f), 32))) << std::hex << pixel(column(-120.0f), 32);
    EXPECT_FALSE(mostly_red(pixel(32, 32))) << "the intact body is hidden behind the blend";

    // The car's own draw adds the body over the chassis.
    draw(true);
    EXPECT_TRUE(mostly_red(pixel(32, 32))) << std::hex << pixel(32, 32);
    EXPECT_TRUE(mostly_green(pixel(column(120.0f), 32))) << std::hex << pixel(column(120.0f), 32);

    // Moved 250 to the right, the body goes with the chassis.
    car.move_to({250.0f, 0.0f, -400.0f}, false, false);
    draw(true);
    EXPECT_TRUE(mostly_red(pixel(column(250.0f), 32))) << std::hex << pixel(column(250.0f), 32);
    EXPECT_FALSE(mostly_red(pixel(column(0.0f) - 4, 32))) << std::hex << pixel(column(0.0f) - 4, 32);
}

}  // namespace
