#include <gtest/gtest.h>

#include "Source/Shell/context.h"
#include "Source/Shell/font_cache.h"
#include "Source/Shell/text_console.h"
#include "engine/io/archive.h"
#include "platform/ui/message_box.h"
#include "platform/win32/registry_store.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/shell_text/text_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

constexpr D3DCOLOR kBackground = 0xFF203040;

class ConsoleDraw : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive(
            "render_methods.txt", "Text\r\n{\r\n    Method { shader GouraudDiffuse d3dff_transform }\r\n}\r\n");
        context_.render_methods().parse(methods);
        make_device();
        folder_.write("Fonts/latin/quellit.tga", text_test::font_sheet_tga(16, 14, true));
    }

    corvane_test::TempFolder folder_;
    win32::RegistryStore registry_{folder_ / "registry"};
};

TEST_F(ConsoleDraw, TwoLinesLightPixelsOnlyInsideTheConsoleArea)
{
    Context game_context(registry_);
    game_context.render_device = device_.get();
    FontCache fonts(folder_ / "Fonts");
    TextConsole console;
    console.font = fonts.find_font("quellit");
    ASSERT_NE(console.font, nullptr);
    // Screen units: x -1 to 1 and y -0.75 to 0.75 over 64 x 64 pixels, so the
    // area is the pixels 3.2 to 35.2 across and 19.2 to 44.8 down.
    console.x = -0.9f;
    console.y = -0.3f;
    console.width = 1.0f;
    console.height = 0.6f;
    console.char_width = 0.1f;
    console.line_height = 0.15f;
    console.print_text("quellit");
    console.print("%d lines", 2);

    frame(kBackground, [&] { console.render(); });
    int lit_inside = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const bool lit = (pixel(x, y) & 0xFFFFFF) != (kBackground & 0xFFFFFF);
            const bool inside = x >= 2 && x <= 36 && y >= 18 && y <= 45;
            if (inside)
                lit_inside += lit;
            else
                EXPECT_FALSE(lit) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_GT(lit_inside, 20);
}

}  // namespace
}  // namespace qrn::testing
