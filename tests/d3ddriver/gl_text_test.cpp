// Text drawn through the real back end: the "Text" method, the font sheet as
// a device texture with its grid keyed away, and the glyph rectangles streamed
// through the dynamic buffers.

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "engine/io/archive.h"
#include "engine/text/image_font.h"
#include "engine/text/text.h"
#include "gl_draw_fixture.h"
#include "tests/render/font_sheet.h"
#include "tests/support/memory_data_store.h"

namespace qrn::testing {
namespace {

constexpr std::uint32_t kGrid = 0xFFFF00FF;   // opaque magenta
constexpr std::uint32_t kClear = 0x00000000;  // transparent cell background
constexpr std::uint32_t kInk = 0xFFFFFFFF;
constexpr D3DCOLOR kTextBackground = 0xFF203040;

// A square Latin sheet of 8 x 8 cells of 8 x 8 texels (codes 32 to 95), so
// that every glyph is one line unit wide. 'A' is inked in its top-left
// quadrant, 'B' in its bottom-right one; every other cell is empty. The grid
// and the empty texels must never reach the screen.
class QuadrantSheet : public GridSheet {
public:
    QuadrantSheet() : GridSheet(8, 8, 8, 8, kGrid, kClear)
    {
        ink('A', 0, 0);
        ink('B', 4, 4);
    }

private:
    void ink(char c, std::uint32_t x0, std::uint32_t y0)
    {
        for (std::uint32_t y = y0; y < y0 + 4; ++y) {
            for (std::uint32_t x = x0; x < x0 + 4; ++x) cell_pixel(std::uint32_t(c) - 32, x, y) = kInk;
        }
    }
};

// The "Text" method of a methods file: its first alternative draws.
struct TextMethod {
    const char* name;
    const char* file;
};

void PrintTo(const TextMethod& method, std::ostream* os) { *os << method.name; }

const TextMethod kTextMethods[] = {
    {"FixedFunction", "Text\r\n{\r\n    Method { shader GouraudDiffuse d3dff_transform }\r\n}\r\n"},
    {"Linked",
     "Text\r\n{\r\n    Method { shader GouraudDiffuse fetch_position xform_position_objspace_clipspace_4x4\r\n"
     "             output_position fetch_color0 output_color0 fetch_texcoord0 output_texcoord0 }\r\n"
     "    Method { shader GouraudDiffuse d3dff_transform }\r\n}\r\n"},
};

class GlText : public GlDrawTest, public ::testing::WithParamInterface<TextMethod> {
protected:
    void SetUp() override
    {
        Archive methods = corvane_test::fixed_archive("render_methods.txt", GetParam().file);
        context_.render_methods().parse(methods);
        make_device();
    }

    // Renders the texts in one frame; each must keep its method's first alternative.
    void draw(std::initializer_list<Text*> texts)
    {
        frame(kTextBackground, [&] {
            for (Text* text : texts) text->render(*device_);
        });
        for (Text* text : texts) EXPECT_EQ(text->item().method, context_.render_methods().find_method("Text"));
    }

    // Checks the four quadrant centres of the glyph drawn at screen pixels
    // [gx, gx + side) x [gy, gy + side): `ink` over its inked quadrant, the
    // background elsewhere.
    void expect_glyph(char glyph, std::uint32_t gx, std::uint32_t gy, std::uint32_t side, D3DCOLOR ink)
    {
        for (std::uint32_t qy = 0; qy < 2; ++qy) {
            for (std::uint32_t qx = 0; qx < 2; ++qx) {
                const std::uint32_t x = gx + qx * side / 2 + side / 4;
                const std::uint32_t y = gy + qy * side / 2 + side / 4;
                const bool inked = glyph == 'A' ? qx == 0 && qy == 0 : qx == 1 && qy == 1;
                EXPECT_THAT(pixel(x, y), RgbNear(inked ? ink : kTextBackground, 3))
                    << "glyph " << glyph << " at pixel " << x << ", " << y;
            }
        }
    }

    QuadrantSheet sheet_;
    LatinImageFont font_{sheet_};
};

TEST_P(GlText, TwoLinesFillingTheScreenShowEachGlyphsInkInTheTextColour)
{
    Text text(&font_);
    ASSERT_NE(text.item().method, nullptr);
    // The whole 64 x 64 screen: x from -1, y from -0.75 (the top), 2 x 1.5 screen units.
    text.text = "AB\nBA";
    text.position = {-1.0f, -0.75f};
    text.size = {2.0f, 1.5f};
    text.colour = {1.0f, 0.5f, 0.25f, 1.0f};
    const D3DCOLOR ink = rgb(255, 127, 63);

    draw({&text});
    expect_glyph('A', 0, 0, 32, ink);
    expect_glyph('B', 32, 0, 32, ink);
    expect_glyph('B', 0, 32, 32, ink);
    expect_glyph('A', 32, 32, 32, ink);
    // Neither the magenta grid nor the keyed texels show anywhere.
    for (std::uint32_t y = 0; y < kSize; ++y) {
        for (std::uint32_t x = 0; x < kSize; ++x) {
            const D3DCOLOR c = pixel(x, y);
            ASSERT_FALSE(red_of(c) > 200 && blue_of(c) > 200 && green_of(c) < 100) << "grid at " << x << ", " << y;
        }
    }
    EXPECT_EQ(device_->texture_count(), 1u);
}

TEST_P(GlText, SeveralTextsOfOneFrameShareTheDynamicBuffersAndBlendOverTheBackground)
{
    // "A~B": the tilde has no cell in a 64-cell sheet and takes no space.
    // Fitted into 1 x 0.375 screen units (32 x 16 pixels) at the screen's
    // centre, right-anchored: glyphs of 16 x 16 pixels from x = 16.
    Text first(&font_);
    first.text = "A~B";
    first.position = {0.5f, 0.0f};
    first.size = {1.0f, 0.375f};
    first.anchor = {1.0f, 0.0f};
    first.colour = {0.0f, 1.0f, 0.0f, 1.0f};
    // Half-transparent blue, line units of 0.5 x 0.375 screen units: one
    // glyph of 16 x 16 pixels at the top-left corner.
    Text second(&font_);
    second.text.push_back('A');
    second.fit = false;
    second.position = {-1.0f, -0.75f};
    second.size = {0.5f, 0.375f};
    second.colour = {0.0f, 0.0f, 1.0f, 0.5f};

    draw({&first, &second});
    EXPECT_EQ(first.visible_count(), 2u);
    expect_glyph('A', 16, 32, 16, rgb(0, 255, 0));
    expect_glyph('B', 32, 32, 16, rgb(0, 255, 0));
    // Half of the text colour (alpha 127) over half of the background.
    const double a = 127.0 / 255;
    expect_glyph('A', 0, 0, 16,
                 rgb((1 - a) * red_of(kTextBackground), (1 - a) * green_of(kTextBackground),
                     a * 255 + (1 - a) * blue_of(kTextBackground)));
    // Outside both boxes only the background.
    for (const auto& [x, y] : {std::pair{40u, 8u}, {8u, 24u}, {8u, 56u}, {56u, 40u}, {60u, 60u}}) {
        EXPECT_THAT(pixel(x, y), RgbNear(kTextBackground, 0)) << x << ", " << y;
    }
    // Both texts went through the one streamed vertex range of the frame.
    ASSERT_NE(device_->dynamic_vertex_buffer(), nullptr);
    ASSERT_NE(device_->dynamic_index_buffer(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Methods, GlText, ::testing::ValuesIn(kTextMethods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qrn::testing
