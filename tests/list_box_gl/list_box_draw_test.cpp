#include <gtest/gtest.h>

#include "Source/Shell/font_cache.h"
#include "Source/Shell/script_list_box.h"
#include "engine/io/archive.h"
#include "tests/d3ddriver/gl_draw_fixture.h"
#include "tests/shell_text/text_support.h"
#include "tests/support/memory_data_store.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

constexpr D3DCOLOR kBackground = 0xFF203040;

class ListBoxDraw : public GlDrawTest {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive("render_methods.txt",
                                                      "Text { Method { shader GouraudDiffuse d3dff_transform } }\n"
                                                      "Gouraud { Method { shader Gouraud d3dff_transform } }\n");
        context_.render_methods().parse(methods);
        make_device();
        folder_.write("Fonts/latin/quellit.tga", text_test::font_sheet_tga(16, 14, true));
    }

    corvane_test::TempFolder folder_;
};

TEST_F(ListBoxDraw, ASelectedLineHasItsHighlightBehindItsTextsAllInsideTheBox)
{
    FontCache fonts(folder_ / "Fonts");
    ScriptListBox box("PlayerList", 6, 3);
    box.setFont(fonts.find_font("quellit"));
    ASSERT_NE(box.font(), nullptr);
    // 64 x 64 pixels over x -1 to 1 and y -0.75 to 0.75: the box covers the
    // pixels 3.2 to 35.2 across and 19.2 to 44.8 down, each row 4.27 high.
    box.setPos(-0.9f, -0.3f);
    box.setSize(1.0f, 0.6f);
    box.setTextSize(0.1f);
    box.setSelectionColor({0.0f, 1.0f, 0.0f, 1.0f});
    for (const char* name : {"anna", "bert", "carl"}) box.addLine({name, "12", "a very long third column"}, 0, 0);
    box.setSelected(1, true);

    frame(kBackground, [&] { box.render(*device_); });
    const auto rgb = [&](std::uint32_t x, std::uint32_t y) { return pixel(x, y) & 0xFFFFFF; };
    // The second line's first letter is white over the green highlight, the
    // rest of its row green; the first line has no highlight.
    EXPECT_EQ(rgb(4, 25), 0xFFFFFFu);
    EXPECT_EQ(rgb(34, 25), 0x00FF00u);
    EXPECT_EQ(rgb(34, 21), kBackground & 0xFFFFFF);
    int lit_inside = 0;
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const bool lit = rgb(x, y) != (kBackground & 0xFFFFFF);
            const bool inside = x >= 3 && x <= 35 && y >= 19 && y <= 45;
            if (inside)
                lit_inside += lit;
            else
                EXPECT_FALSE(lit) << "pixel " << x << ", " << y;
        }
    }
    EXPECT_GT(lit_inside, 100);
}

}  // namespace
}  // namespace qrn::testing
