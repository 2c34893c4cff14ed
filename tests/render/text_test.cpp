// Text as a renderable: layout in the unit square, the vertices, indices and
// parameters of its one draw, and the screen transform.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include "engine/core/exceptions.h"
#include "engine/io/archive.h"
#include "engine/render/render_method_registry.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"
#include "engine/text/font.h"
#include "engine/text/text.h"
#include "recording_device.h"
#include "tests/support/memory_data_store.h"

namespace qrn {
namespace {

// Glyphs set by the test; every other character is missing.
class TestFont : public Font {
public:
    TestFont()
    {
        glyphs['A'] = {0.0f, 0.0f, 0.25f, 0.25f};  // aspect 1
        glyphs['B'] = {0.25f, 0.0f, 0.5f, 0.25f};
        glyphs['C'] = {0.5f, 0.0f, 0.75f, 0.25f};
        glyphs['W'] = {0.0f, 0.5f, 0.5f, 0.75f};  // aspect 2
    }
    Texture* texture() override { return &sheet; }
    GlyphRect glyph(std::uint8_t c) override { return has_glyph(c) ? glyphs[c] : kMissingGlyph; }
    bool has_glyph(std::uint8_t c) override { return glyphs.contains(c); }

    std::map<std::uint8_t, GlyphRect> glyphs;
    SimpleTexture sheet;
};

struct Vertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

class TextTest : public ::testing::Test {
protected:
    // The vertices of the draw, as the device would fill them.
    std::vector<Vertex> vertices(Text& text)
    {
        RenderItem& item = text.item();
        VertexFormat format;
        std::uint32_t count = 0;
        item.streams.at(0)->vertex_format(format, count);
        std::vector<Vertex> out(count);
        item.streams[0]->fill(out.data(), 0, count);
        return out;
    }

    // The rectangle of glyph q: left, top, right, bottom from its corners.
    static std::array<float, 4> rectangle(const std::vector<Vertex>& v, std::size_t q)
    {
        return {v[4 * q + 1].x, v[4 * q + 1].y, v[4 * q + 3].x, v[4 * q + 3].y};
    }

    EngineContext context{""};
    testing::RecordingDevice device;
    TestFont font;
};

TEST_F(TextTest, LinesStackDownTheUnitSquareAndAlignInTheWidestLine)
{
    Text text(&font);
    text.text = "AB\nC";
    text.alignment = 0.5f;
    text.render(device);
    ASSERT_EQ(text.visible_count(), 3u);
    const std::vector<Vertex> v = vertices(text);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(rectangle(v, 0), (std::array<float, 4>{0.0f, 0.0f, 0.5f, -0.5f}));     // A
    EXPECT_EQ(rectangle(v, 1), (std::array<float, 4>{0.5f, 0.0f, 1.0f, -0.5f}));     // B
    EXPECT_EQ(rectangle(v, 2), (std::array<float, 4>{0.25f, -0.5f, 0.75f, -1.0f}));  // C, centred
    // Corners run top right, top left, bottom left, bottom right, with the cell's coordinates.
    const float corners[4][4] = {
        {0.5f, 0.0f, 0.25f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -0.5f, 0.0f, 0.25f}, {0.5f, -0.5f, 0.25f, 0.25f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]);
        EXPECT_EQ(v[i].y, corners[i][1]);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].u, corners[i][2]);
        EXPECT_EQ(v[i].v, corners[i][3]);
    }
    text.size = {0.1f, 0.2f};
    const auto extent = text.extent();
    EXPECT_FLOAT_EQ(extent[0], 0.2f);
    EXPECT_FLOAT_EQ(extent[1], 0.4f);
}

TEST_F(TextTest, AnchorAndAlignmentPlaceTheBoxAndItsLines)
{
    struct Case {
        float alignment;
        std::array<float, 2> anchor;
        std::array<float, 4> c;  // the rectangle of C
    };
    const Case cases[] = {
        {0.0f, {0.0f, 0.0f}, {0.0f, -0.5f, 0.5f, -1.0f}},
        {1.0f, {0.0f, 0.0f}, {0.5f, -0.5f, 1.0f, -1.0f}},
        {1.0f, {0.5f, 0.5f}, {0.0f, 0.0f, 0.5f, -0.5f}},
        {0.0f, {1.0f, -1.0f}, {-1.0f, -1.5f, -0.5f, -2.0f}},
    };
    for (const Case& c : cases) {
        Text text(&font);
        text.text = "AB\nC";
        text.alignment = c.alignment;
        text.anchor = c.anchor;
        text.render(device);
        EXPECT_EQ(rectangle(vertices(text), 2), c.c) << c.alignment << " " << c.anchor[0];
    }
}

TEST_F(TextTest, GlyphWidthsFollowTheirCellsAspect)
{
    Text text(&font);
    text.text = "WA\nAAAA";  // line widths 3 and 4
    text.render(device);
    const std::vector<Vertex> v = vertices(text);
    EXPECT_EQ(rectangle(v, 0), (std::array<float, 4>{0.0f, 0.0f, 0.5f, -0.5f}));
    EXPECT_EQ(rectangle(v, 1), (std::array<float, 4>{0.5f, 0.0f, 0.75f, -0.5f}));
    EXPECT_EQ(rectangle(v, 5), (std::array<float, 4>{0.75f, -0.5f, 1.0f, -1.0f}));
}

TEST_F(TextTest, CharactersWithoutGlyphTakeNoSpace)
{
    Text text(&font);
    text.text = "A?B\xFF";
    text.render(device);
    EXPECT_EQ(text.visible_count(), 2u);
    const std::vector<Vertex> v = vertices(text);
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(rectangle(v, 1), (std::array<float, 4>{0.5f, 0.0f, 1.0f, -1.0f}));
    EXPECT_EQ(v[5].u, 0.25f);  // B's cell, top left
}

TEST_F(TextTest, ColourPacksAsArgbBytes)
{
    struct Case {
        std::array<float, 4> colour;
        std::uint32_t argb;
    };
    const Case cases[] = {{{1.0f, 0.5f, 0.0f, 1.0f}, 0xFFFF7F00u},
                          {{0.0f, 0.0f, 1.0f, 0.5f}, 0x7F0000FFu},
                          {{2.0f, -1.0f, 0.25f, 1.5f}, 0xFFFF003Fu}};  // out of range: clamped
    for (const Case& c : cases) {
        Text text(&font);
        text.text = "AB";
        text.colour = c.colour;
        text.render(device);
        for (const Vertex& v : vertices(text)) EXPECT_EQ(v.colour, c.argb);
    }
}

TEST_F(TextTest, RenderHandsOneIndexedDrawOfAllGlyphsToTheDevice)
{
    RenderMethodRegistry& methods = context.render_methods();
    Archive file =
        corvane_test::fixed_archive("methods.txt", "Text { Method { shader GouraudDiffuse d3dff_transform } }\n");
    methods.parse(file);
    Text text(&font);
    text.text = "ABC";
    text.render(device);

    ASSERT_EQ(device.indexed_draws.size(), 1u);
    EXPECT_TRUE(device.draws.empty());
    RenderItem& item = *device.indexed_draws[0];
    EXPECT_EQ(&item, &text.item());
    EXPECT_EQ(item.layer, 3u);
    EXPECT_EQ(item.primitive_type, 3u);
    EXPECT_EQ(item.method, methods.find_method("Text"));
    EXPECT_EQ(item.primitive_count, 6u);
    EXPECT_EQ(item.vertex_count, 12u);
    EXPECT_EQ(item.first_vertex, 0u);
    EXPECT_EQ(item.first_index, 0u);

    ASSERT_EQ(item.streams.size(), 1u);
    GeometryProducer& geometry = *item.streams[0];
    EXPECT_EQ(geometry.class_id(), 0x28C62C02u);
    EXPECT_EQ(geometry.volatility(), Volatility::STREAMED);
    VertexFormat format;
    std::uint32_t vertex_count = 0;
    geometry.vertex_format(format, vertex_count);
    EXPECT_EQ(format, (VertexFormat{{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}}));
    EXPECT_EQ(vertex_size(format), 24u);
    EXPECT_EQ(vertex_count, 12u);

    ASSERT_NE(item.indices, nullptr);
    EXPECT_EQ(item.indices->class_id(), 0x314956BBu);
    EXPECT_EQ(item.indices->volatility(), Volatility::STREAMED);
    std::uint32_t type = 0, index_count = 0;
    item.indices->index_format(type, index_count);
    EXPECT_EQ(type, 3u);
    EXPECT_EQ(index_count, 18u);
    std::vector<std::uint16_t> indices(index_count);
    item.indices->fill(indices.data(), 0, index_count);
    EXPECT_EQ(indices, (std::vector<std::uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8}));
    std::vector<std::uint16_t> window(4);
    item.indices->fill(window.data(), 4, 4);
    EXPECT_EQ(window, (std::vector<std::uint16_t>{3, 0, 4, 5}));

    ShaderParameterSource& parameters = *item.parameters;
    RasterizerSP* rasterizer = parameters.rasterizer();
    ASSERT_NE(rasterizer, nullptr);
    EXPECT_EQ(rasterizer->cull_mode(), 0u);
    EXPECT_EQ(rasterizer->fill_mode(), 2u);
    EXPECT_EQ(rasterizer->depth_mode(), 0u);
    EXPECT_EQ(rasterizer->source_blend(), 4u);
    EXPECT_EQ(rasterizer->destination_blend(), 5u);
    EXPECT_EQ(rasterizer->texcoord_wrap(0), 0u);
    ASSERT_NE(parameters.transform(), nullptr);
    EXPECT_EQ(*parameters.transform()->world(), Matrix::identity());
    EXPECT_EQ(*parameters.transform()->projection(), Matrix::identity());
    EXPECT_EQ(parameters.diffuse_map(), &font.sheet);
    EXPECT_EQ(parameters.light(), nullptr);
    EXPECT_EQ(parameters.linear_fog(), nullptr);
    EXPECT_EQ(parameters.environment_map(), nullptr);
}

TEST_F(TextTest, TextWithoutGlyphsOrWithoutFontDrawsNothing)
{
    Text empty(&font);
    empty.render(device);
    Text unknown(&font);
    unknown.text = "??\n";
    unknown.render(device);
    EXPECT_TRUE(device.indexed_draws.empty());
    EXPECT_EQ(unknown.item().primitive_count, 0u);

    Text fontless(nullptr);
    fontless.text = "AB";
    fontless.size = {1.0f, 1.0f};
    fontless.render(device);
    EXPECT_TRUE(device.indexed_draws.empty());
    EXPECT_EQ(fontless.visible_count(), 0u);
    EXPECT_EQ(fontless.item().primitive_count, 0u);
    EXPECT_EQ(fontless.extent(), (std::array<float, 2>{0.0f, 0.0f}));
    // Without a "Text" method the item has none; the device decides what that draws.
    EXPECT_EQ(fontless.item().method, nullptr);
}

TEST_F(TextTest, MatrixScalesRotatesMovesAndStretchesTheBox)
{
    struct Case {
        bool fit;
        float rotation;
        Vector3 corner;  // where the unit square's corner (1, -1) lands
    };
    const float a = 4.0f / 3.0f;
    const Case cases[] = {
        {true, 0.0f, {0.5f + 0.2f, (-0.25f - 0.1f) * a, 0.0f}},
        {true, std::numbers::pi_v<float> / 2, {0.25f + 0.2f, (0.5f - 0.1f) * a, 0.0f}},
        {false, 0.0f, {2 * 0.5f + 0.2f, (-2 * 0.25f - 0.1f) * a, 0.0f}},  // "AB\nC" is 2 x 2 line units
    };
    for (const Case& c : cases) {
        Text text(&font);
        text.text = "AB\nC";
        text.size = {0.5f, 0.25f};
        text.position = {0.2f, 0.1f};
        text.fit = c.fit;
        text.rotation = c.rotation;
        text.render(device);
        const Vector3 corner = text.item().parameters->transform()->view()->transform_point({1.0f, -1.0f, 0.0f});
        EXPECT_NEAR(corner.x, c.corner.x, 1e-6f) << c.fit << " " << c.rotation;
        EXPECT_NEAR(corner.y, c.corner.y, 1e-6f) << c.fit << " " << c.rotation;
        EXPECT_NEAR(corner.z, 0.0f, 1e-6f);
    }
}

TEST_F(TextTest, FillWritesTheVerticesAskedForAndZeroesThoseTheTextNoLongerHas)
{
    Text text(&font);
    text.text = "AB\nC";
    text.render(device);
    const std::vector<Vertex> all = vertices(text);

    std::vector<Vertex> window(4);
    text.item().streams[0]->fill(window.data(), 6, 4);  // the end of B and the start of C
    EXPECT_EQ(std::memcmp(window.data(), &all[6], 4 * sizeof(Vertex)), 0);

    text.text = "A";  // changed after its render: the rest reads as zeros
    std::vector<Vertex> stale(12);
    std::memset(stale.data(), 0xAB, stale.size() * sizeof(Vertex));
    text.item().streams[0]->fill(stale.data(), 0, 12);
    EXPECT_EQ(stale[0].colour, 0xFFFFFFFFu);
    for (std::size_t i = 4; i < 12; ++i) EXPECT_EQ(stale[i].colour, 0u) << i;
}

TEST_F(TextTest, OneDrawHoldsAtMostTheGlyphsSixteenBitIndicesReach)
{
    Text text(&font);
    text.text.assign(Text::kMaxGlyphs + 5, 'A');
    text.render(device);
    EXPECT_EQ(text.visible_count(), Text::kMaxGlyphs);
    EXPECT_EQ(text.item().vertex_count, 65536u);
    std::uint16_t last[6];
    text.item().indices->fill(last, (Text::kMaxGlyphs - 1) * 6, 6);
    EXPECT_EQ(last[2], 65534u);
    EXPECT_EQ(last[4], 65535u);
}

}  // namespace
}  // namespace qrn
