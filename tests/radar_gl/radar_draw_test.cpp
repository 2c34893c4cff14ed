#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "Source/InGame/Interface/Radar.h"
#include "Source/InGame/Interface/RadarObjects.h"
#include "Source/Shell/clock.h"
#include "Source/Shell/font_cache.h"
#include "engine/io/archive.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"
#include "platform/win32/performance_counter.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/shell_text/text_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

constexpr D3DCOLOR kBackground = 0xFF202020;

// The radar drawn once through the real device on the 64 x 64 target: the
// disc's centre (-0.765, 0.695) lands near pixel (7.5, 9.8), its lowest rim
// point near (7.5, 17.9), the text position (-0.995, -0.29125) near (0.2, 19.6).
class RadarDraw : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive(
            "render_methods.txt",
            "Gouraud\r\n{\r\n    Method { shader Gouraud d3dff_transform d3dff_emissive_vertex }\r\n}\r\n"
            "Text\r\n{\r\n    Method { shader GouraudDiffuse d3dff_transform }\r\n}\r\n");
        context_.render_methods().parse(methods);
        make_device();
        folder_.write("Fonts/latin/quellit.tga", text_test::font_sheet_tga(16, 14, true));
    }
    void TearDown() override
    {
        radar_object_defaults() = RadarObjectDefaults{};
        GlDrawTest::TearDown();
    }

    // Counts the pixels in the rectangle (inclusive) that pass the test.
    int count(std::uint32_t left, std::uint32_t top, std::uint32_t right, std::uint32_t bottom,
              const std::function<bool(D3DCOLOR)>& test) const
    {
        int n = 0;
        for (std::uint32_t y = top; y <= bottom; ++y)
            for (std::uint32_t x = left; x <= right; ++x) n += test(pixel(x, y));
        return n;
    }

    corvane_test::TempFolder folder_;
};

TEST_F(RadarDraw, BlipInTheDiscTextInTheDockedColumnAndArrowOnTheRim)
{
    win32::testing::HeldPerformanceCounter counter{0};
    Clock interface_clock(Clock::Role::interface);
    RenderingEnvironment environment;
    Camera camera;  // at the origin, looking down -Z
    camera.far_distance = 100000.0f;
    camera.update_transforms();
    environment.camera = &camera;
    FontCache fonts((folder_.path() / "Fonts").string());
    radar_object_defaults().font = fonts.find_font("quellit");
    ASSERT_NE(radar_object_defaults().font, nullptr);
    radar_object_defaults().text_size = 0.1f;  // a few pixels per letter here

    Radar radar;
    radar.set_view_direction({1, 0, 0});  // up in the disc is the camera's forward
    int near_key = 0, docked_key = 0, behind_key = 0;
    BlipRadarObject blip;
    InfoTextRadarObject name;
    name.set_text("WW");
    ArrowRadarObject arrow;
    const struct {
        int* key;
        RadarObject* object;
        qrn::Vector3 position;
        Radar::Color color;
    } entries[] = {{&near_key, &blip, {0, 0, -100}, {1, 0, 0, 1}},
                   {&docked_key, &name, {0, 0, -0.95f * 25000}, {0, 1, 0, 1}},
                   {&behind_key, &arrow, {0, 0, 5000}, {0, 0, 1, 1}}};
    for (const auto& e : entries) {
        radar.add_entry(e.key);
        radar.attach(e.key, e.object);
        radar.set_entry_position(e.key, e.position);
        radar.set_entry_color(e.key, e.color);
    }
    std::int64_t frequency = 0;
    win32::QueryPerformanceFrequency(&frequency);
    counter.advance(2 * frequency);  // past the one-second fades
    interface_clock.update();
    radar.draw();

    frame(kBackground, [&] { radar.render(*device_); });
    const auto lit = [](int (*channel)(D3DCOLOR)) {
        return [channel](D3DCOLOR c) { return channel(c) > channel(kBackground) + 100; };
    };
    EXPECT_GT(count(6, 8, 9, 11, lit(red_of)), 6) << "the blip in the disc's centre";
    EXPECT_EQ(count(0, 0, 63, 63, lit(red_of)), count(4, 6, 11, 13, lit(red_of))) << "red only at the blip";
    EXPECT_GT(count(0, 19, 5, 25, lit(green_of)), 6) << "the name in the docked column";
    EXPECT_EQ(count(0, 0, 63, 63, lit(green_of)), count(0, 17, 10, 27, lit(green_of))) << "green only there";
    EXPECT_GT(count(6, 16, 9, 19, lit(blue_of)), 4) << "the arrow on the disc's lowest rim point";
    EXPECT_EQ(count(0, 0, 63, 63, lit(blue_of)), count(3, 13, 12, 22, lit(blue_of))) << "blue only there";
    radar_object_defaults().font = nullptr;
}

}  // namespace
}  // namespace qrn::testing
