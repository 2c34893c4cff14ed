#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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

// How the device takes the draws: at once, as in a game world, or queued by
// render layer until the scene ends, as in the menus.
struct DrawMode {
    const char* name;
    bool immediate;
};

void PrintTo(const DrawMode& mode, std::ostream* out) { *out << mode.name; }

class ListBoxDraw : public GlDrawTest, public ::testing::WithParamInterface<DrawMode> {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive("render_methods.txt",
                                                      "Text { Method { shader GouraudDiffuse d3dff_transform } }\n"
                                                      "Gouraud { Method { shader Gouraud d3dff_transform } }\n");
        context_.render_methods().parse(methods);
        make_device().set_immediate(GetParam().immediate);
        folder_.write("Fonts/latin/quellit.tga", text_test::font_sheet_tga(16, 14, true));
    }

    std::uint32_t rgb(std::uint32_t x, std::uint32_t y) { return pixel(x, y) & 0xFFFFFF; }

    corvane_test::TempFolder folder_;
};

TEST_P(ListBoxDraw, ASelectedLineHasItsHighlightBehindItsTextsAllInsideTheBox)
{
    FontCache fonts(folder_ / "Fonts");
    ScriptListBox box("PlayerList", 6, 3);
    box.setFont(fonts.find_font("quellit"));
    ASSERT_NE(box.font(), nullptr);
    // 64 x 64 pixels over x -1 to 1 and y -0.75 to 0.75: the box covers the
    // pixels 3.2 to 35.2 across and 19.2 to 44.8 down, each row 4.27 high;
    // the second row's pixel rows are 24 to 27.
    box.setPos(-0.9f, -0.3f);
    box.setSize(1.0f, 0.6f);
    box.setTextSize(0.1f);
    box.setSelectionColor({0.0f, 1.0f, 0.0f, 1.0f});
    for (const char* name : {"anna", "bert", "carl"}) box.addLine({name, "12", "a very long third column"}, 0, 0);

    // The second line's letters as they show unselected: its white pixels.
    frame(kBackground, [&] { box.render(*device_); });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> letters;
    for (std::uint32_t y = 24; y <= 27; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            if (rgb(x, y) == 0xFFFFFFu) letters.emplace_back(x, y);
        }
    }
    ASSERT_GT(letters.size(), 10u);

    box.setSelected(1, true);
    frame(kBackground, [&] { box.render(*device_); });
    // Selected, every one of them is as white over the green highlight, the
    // rest of its row green; the first line has no highlight.
    for (const auto& [x, y] : letters) EXPECT_EQ(rgb(x, y), 0xFFFFFFu) << "pixel " << x << ", " << y;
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

const DrawMode kDrawModes[] = {{"AtOnce", true}, {"QueuedByLayer", false}};

INSTANTIATE_TEST_SUITE_P(Modes, ListBoxDraw, ::testing::ValuesIn(kDrawModes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrn::testing
