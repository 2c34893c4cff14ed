#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "draw_support.h"
#include "engine/D3DDriver/d3d_buffers.h"
#include "engine/D3DDriver/d3d_pixel_shader.h"
#include "engine/core/exceptions.h"
#include "engine/render/render_exceptions.h"
#include "engine/render/texture.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

// Position and colour: 16 bytes, in fixed-function order.
const VertexFormat kColoured{{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}};

class DrawPathTest : public FakeDeviceTest {
protected:
    // The device, created, with the record of calls emptied.
    D3DRenderDevice& ready()
    {
        if (!device().direct3d_device()) device().go_windowed();
        back_end().clear_calls();
        return device();
    }

    RenderItem item(RenderMethod& alternative, std::uint32_t layer = 0, std::uint32_t first_vertex = 0,
                    std::uint32_t primitives = 1)
    {
        RenderItem it;
        it.layer = layer;
        it.primitive_type = IndexProducer::TRIANGLE_LIST;
        it.method = &alternative;
        it.parameters = &source_;
        it.streams = {&geometry_};
        it.first_vertex = first_vertex;
        it.primitive_count = primitives;
        return it;
    }

    // Calls of the record whose names are in `names`.
    std::vector<std::string> calls_of(std::initializer_list<const char*> names) const
    {
        std::vector<std::string> found;
        for (const fake::FakeCall& call : back_end_->calls) {
            for (const char* name : names) {
                if (call.name == name) found.push_back(call.text());
            }
        }
        return found;
    }

    // The label of the buffer last bound on stream 0.
    std::string bound_buffer() const
    {
        const std::vector<std::string> bound = args_of(*back_end_, "SetStreamSource");
        if (bound.empty()) return "none";
        const std::string& last = bound.back();
        const std::size_t from = last.find(", ") + 2;
        return last.substr(from, last.find(',', from) - from);
    }

    TestGeometry geometry_{kColoured, 12};
    TestSource source_;
    RenderMethod gouraud_ = method({kFFTransform}, 1);
};

// ---- Render list ----

TEST_F(DrawPathTest, QueuedItemsAreDrawnAtEndSceneInLayerOrderAndUnlistedLayersNever)
{
    ready();
    RenderItem layer3 = item(gouraud_, 3, 0);
    RenderItem first2 = item(gouraud_, 2, 3);
    RenderItem layer7 = item(gouraud_, 7, 6);
    RenderItem second2 = item(gouraud_, 2, 9);
    device().begin_scene();
    for (RenderItem* it : {&layer3, &first2, &layer7, &second2}) device().draw(it);
    EXPECT_EQ(back_end().count("DrawPrimitive"), 0u);
    device().end_scene();
    EXPECT_EQ(calls_of({"DrawPrimitive", "EndScene"}),
              (std::vector<std::string>{"DrawPrimitive(4, 3, 1)", "DrawPrimitive(4, 9, 1)", "DrawPrimitive(4, 0, 1)",
                                        "EndScene()"}));
    EXPECT_EQ(device().frame_count(), 1u);
    EXPECT_EQ(device().primitive_count(), 3u);
    EXPECT_EQ(device().vertex_count(), 9u);

    // The queues were emptied.
    back_end().clear_calls();
    device().begin_scene();
    device().end_scene();
    EXPECT_EQ(back_end().count("DrawPrimitive"), 0u);
}

TEST_F(DrawPathTest, ImmediateDrawsHappenAtTheCallAndCountTheVerticesOfTheirPrimitives)
{
    ready().set_immediate(true);
    RenderItem layer7 = item(gouraud_, 7);
    layer7.primitive_type = IndexProducer::TRIANGLE_STRIP;
    layer7.primitive_count = 4;
    device().draw(&layer7);
    EXPECT_EQ(args("DrawPrimitive"), std::vector<std::string>{"5, 0, 4"});
    EXPECT_EQ(device().primitive_count(), 4u);
    EXPECT_EQ(device().vertex_count(), 6u);  // a strip of four triangles has six vertices
}

TEST_F(DrawPathTest, OnlyTheFirstOfTwoEntriesOfALayerReceivesItsItems)
{
    ready().set_render_list({{5, 1}, {1, 0}, {5, 2}});
    std::vector<RenderListEntry> entries;
    device().get_render_list(entries);
    EXPECT_EQ(entries, (std::vector<RenderListEntry>{{5, 1}, {1, 0}, {5, 2}}));
    RenderItem five = item(gouraud_, 5, 0);
    RenderItem one = item(gouraud_, 1, 3);
    device().begin_scene();
    device().draw(&five);
    device().draw(&one);
    device().end_scene();
    EXPECT_EQ(args("DrawPrimitive"), (std::vector<std::string>{"4, 0, 1", "4, 3, 1"}));
}

TEST_F(DrawPathTest, TheRenderListCannotChangeInsideAScene)
{
    ready().begin_scene();
    try {
        device().set_render_list({});
        FAIL() << "no assertion";
    } catch (const AssertionException& e) {
        EXPECT_EQ(e.expression(), "_in_scene==false");
    }
    device().end_scene();
    EXPECT_NO_THROW(device().set_render_list({}));
}

TEST_F(DrawPathTest, AFailingQueuedDrawEndsTheFrameWithoutKeepingItsItems)
{
    ready();
    RenderMethod unknown = method({kFFTransform}, 10);
    RenderItem bad = item(unknown, 2);
    RenderItem good = item(gouraud_, 3);
    device().begin_scene();
    device().draw(&bad);
    device().draw(&good);
    EXPECT_THROW(device().end_scene(), std::logic_error);
    EXPECT_EQ(back_end().count("EndScene"), 1u);
    // Nothing is left queued, and a new frame can begin.
    back_end().clear_calls();
    device().begin_scene();
    device().end_scene();
    EXPECT_EQ(back_end().count("DrawPrimitive"), 0u);
    EXPECT_NO_THROW(device().set_render_list({{0, 0}}));
}

// ---- Sending only what changes ----

TEST_F(DrawPathTest, ASecondIdenticalDrawSendsNoStateTextureOrShader)
{
    ready().set_immediate(true);
    MemoryImage image = MemoryImage::solid(4, 4, 0xFF808080);
    SimpleTexture texture;
    texture.image = &image;
    auto light = std::make_unique<Light>();
    light->range = 10;
    source_.diffuse = &texture;
    source_.has_light = true;
    source_.has_fog = true;
    source_.fog_density = 0.5f;
    source_.source = 4;
    source_.destination = 5;
    source_.light_set.lights = {light.get()};
    // Shader 3 clamps its map: stage states change too.
    RenderMethod lit = method({kFFTransform, kFFLight}, 3);
    RenderItem first = item(lit);

    device().draw(&first);
    EXPECT_EQ(back_end().count("SetTexture"), 1u);
    EXPECT_EQ(back_end().count("SetVertexShader"), 1u);
    EXPECT_EQ(back_end().count("SetPixelShader"), 1u);
    EXPECT_GT(back_end().count("SetRenderState"), 0u);
    EXPECT_GT(back_end().count("SetTextureStageState"), 0u);

    back_end().clear_calls();
    RenderItem second = item(lit);
    device().draw(&second);
    EXPECT_EQ(back_end().texts(), std::vector<std::string>{"DrawPrimitive(4, 0, 1)"});
}

// ---- Alternatives ----

TEST_F(DrawPathTest, AnAlternativeThisDeviceCannotRunGivesWayToTheNextForGood)
{
    back_end().config.caps.PixelShaderVersion = D3DPS_VERSION(1, 0);
    ready().set_immediate(true);
    RenderMethod diffuse = method({kFFTransform}, 2);
    RenderMethod per_pixel = method({kFFTransform}, 9, &diffuse);
    RenderItem it = item(per_pixel);
    device().draw(&it);
    EXPECT_EQ(it.method, &diffuse);
    EXPECT_TRUE(diffuse.validated);
    EXPECT_FALSE(per_pixel.validated);
    EXPECT_EQ(back_end().count("DrawPrimitive"), 1u);
    EXPECT_EQ(back_end().count("ValidateDevice"), 1u);

    // The item starts with the second alternative now, which is not validated again.
    back_end().clear_calls();
    device().draw(&it);
    EXPECT_EQ(back_end().count("ValidateDevice"), 0u);
    EXPECT_EQ(back_end().count("CreatePixelShader"), 0u);
    EXPECT_EQ(back_end().count("DrawPrimitive"), 1u);
}

TEST_F(DrawPathTest, ARefusedValidationOrAFailedIndexedDrawMovesOnAndAnExhaustedChainDrawsNothing)
{
    ready().set_immediate(true);
    TestIndices indices({0, 1, 2});
    RenderMethod third = method({kFFTransform}, 1);
    RenderMethod second = method({kFFTransform}, 1, &third);
    RenderMethod first = method({kFFTransform}, 1, &second);
    RenderItem it = item(first);
    it.indices = &indices;
    it.vertex_count = 3;
    back_end().fail_nth("ValidateDevice", 1, D3DERR_CONFLICTINGRENDERSTATE);
    back_end().fail_nth("DrawIndexedPrimitive", 1, D3DERR_INVALIDCALL);
    device().draw_indexed(&it);
    EXPECT_EQ(it.method, &third);
    EXPECT_TRUE(third.validated);
    EXPECT_EQ(back_end().count("DrawIndexedPrimitive"), 2u);

    RenderMethod only = method({27}, 1);
    RenderItem none = item(only);
    device().draw(&none);
    EXPECT_EQ(none.method, nullptr);
    device().draw(&none);  // nothing left to try
}

TEST_F(DrawPathTest, AnUnrecognizedPixelShaderIsAProgrammingError)
{
    ready().set_immediate(true);
    for (std::int32_t id : {10, 13, -1}) {
        RenderMethod bad = method({kFFTransform}, id);
        RenderItem it = item(bad);
        try {
            device().draw(&it);
            FAIL() << id;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Attempt to use an unrecognized pixel shader.");
        }
    }
}

TEST_F(DrawPathTest, InWireframeEveryDrawIsWhiteAndStaysWireframe)
{
    back_end().config.caps.PixelShaderVersion = 0;
    ready().set_immediate(true);
    device().set_wireframe(true);
    RenderMethod diffuse = method({kFFTransform}, 2);
    RenderItem it = item(diffuse);
    source_.fill = 2;
    device().draw(&it);
    // White's setup: texture factor white, stage 0 selects it.
    const std::vector<std::string> states = args("SetRenderState");
    EXPECT_NE(std::find(states.begin(), states.end(), "60, 4294967295"), states.end());
    EXPECT_NE(std::find(states.begin(), states.end(), "8, 2"), states.end());
    EXPECT_EQ(std::count_if(states.begin(), states.end(), [](const std::string& s) { return s.rfind("8, ", 0) == 0; }),
              1);
}

// ---- Rasterizer and fog ----

TEST_F(DrawPathTest, TheSourcesRasterizerAndFogBecomeRenderStates)
{
    ready().set_immediate(true);
    source_.cull = 0;
    source_.fill = 1;
    source_.depth = 1;
    source_.source = 4;
    source_.destination = 1;
    source_.wrap = {1, 0, 3, 0, 0, 0, 0, 7};
    source_.has_fog = true;
    source_.fog_colour = 0xFF112233;
    source_.fog_density = 0.25f;
    RenderItem it = item(gouraud_);
    device().draw(&it);
    const std::vector<std::string> states = args("SetRenderState");
    for (const char* expected : {"22, 1", "8, 2", "14, 0", "27, 1", "19, 5", "20, 2", "128, 1", "130, 3", "135, 7",
                                 "28, 1", "140, 2", "38, 1048576000", "34, 4279312947"}) {
        EXPECT_NE(std::find(states.begin(), states.end(), expected), states.end()) << expected;
    }
}

TEST_F(DrawPathTest, ASourceWithoutRasterizerAfterTheDefaultRequestsNoRasterizerOrFogStates)
{
    ready().set_immediate(true);
    source_.has_rasterizer = false;
    RenderItem first = item(gouraud_);
    device().draw(&first);  // the default rasterizer is applied
    source_.has_fog = true;
    source_.cull = 0;
    back_end().clear_calls();
    RenderItem second = item(gouraud_);
    device().draw(&second);
    EXPECT_EQ(back_end().count("SetRenderState"), 0u);

    // With a rasterizer of its own, fog comes on.
    source_.has_rasterizer = true;
    RenderItem third = item(gouraud_);
    device().draw(&third);
    const std::vector<std::string> states = args("SetRenderState");
    EXPECT_NE(std::find(states.begin(), states.end(), "28, 1"), states.end());
}

// ---- Dynamic buffers ----

TEST_F(DrawPathTest, StreamedVerticesShareOneBufferThatDiscardsWhenFullAndGrowsByDoubling)
{
    ready().set_immediate(true);
    const VertexFormat bytes32{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_FLOAT2, VC_TEXCOORD0}};
    const VertexFormat bytes24{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}};
    const VertexFormat bytes40{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_FLOAT4, VC_TEXCOORD0}};
    TestGeometry hundred(bytes32, 100, Volatility::STREAMED);
    TestGeometry ten(bytes24, 10, Volatility::STREAMED);
    TestGeometry large(bytes40, 125, Volatility::STREAMED);
    const auto points = [&](TestGeometry& g, std::uint32_t count) {
        RenderItem it = item(gouraud_);
        it.primitive_type = IndexProducer::POINT_LIST;
        it.primitive_count = count;
        it.streams = {&g};
        device().draw(&it);
    };

    points(hundred, 100);
    EXPECT_EQ(args("CreateVertexBuffer"), std::vector<std::string>{"3200, 520, 0, 0"});  // dynamic, write-only
    const std::string buffer = bound_buffer();
    EXPECT_EQ(args("Lock"), std::vector<std::string>{buffer + ", 0, 3200, 6144"});  // no-overwrite
    EXPECT_EQ(args("SetStreamSource"), std::vector<std::string>{"0, " + buffer + ", 32"});
    EXPECT_EQ(args("DrawPrimitive"), std::vector<std::string>{"1, 0, 100"});

    // 3200 rounds up to 3216, a whole 24-byte vertex; 240 more bytes do not fit.
    back_end().clear_calls();
    points(ten, 10);
    EXPECT_EQ(args("Lock"), std::vector<std::string>{buffer + ", 0, 240, 10240"});  // discard
    EXPECT_EQ(args("DrawPrimitive"), std::vector<std::string>{"1, 0, 10"});

    // 5000 bytes need a buffer of twice 3200.
    back_end().clear_calls();
    points(large, 125);
    EXPECT_EQ(args("CreateVertexBuffer"), std::vector<std::string>{"6400, 520, 0, 0"});
    const std::string grown = bound_buffer();
    EXPECT_NE(grown, buffer);
    EXPECT_EQ(args("Lock"), std::vector<std::string>{grown + ", 0, 5000, 6144"});
    EXPECT_EQ(device().dynamic_vertex_buffer()->capacity(), 6400u);

    // The next write follows on without discarding.
    back_end().clear_calls();
    points(ten, 5);
    EXPECT_EQ(args("Lock"), std::vector<std::string>{grown + ", 5016, 120, 6144"});
    EXPECT_EQ(args("DrawPrimitive"), std::vector<std::string>{"1, 209, 5"});
}

TEST_F(DrawPathTest, StreamedIndicesKeepTheProducersVertexNumbers)
{
    ready().set_immediate(true);
    TestGeometry streamed(kColoured, 10, Volatility::STREAMED);
    TestIndices indices({4, 5, 6, 5, 6, 7}, IndexProducer::TRIANGLE_LIST, Volatility::STREAMED);
    RenderItem it = item(gouraud_);
    it.streams = {&streamed};
    it.indices = &indices;
    it.first_vertex = 4;
    it.vertex_count = 4;
    it.primitive_count = 2;
    device().draw_indexed(&it);
    // Vertices 4 .. 7 written at 0: the base vertex index is 0 - 4.
    const std::string vertices = bound_buffer();
    const std::string index_buffer = args("SetIndices").at(0).substr(0, args("SetIndices").at(0).find(','));
    EXPECT_EQ(calls_of({"Lock", "SetIndices", "DrawIndexedPrimitive"}),
              (std::vector<std::string>{
                  "Lock(" + vertices + ", 0, 64, 6144)", "Lock(" + index_buffer + ", 0, 12, 10240)",
                  "SetIndices(" + index_buffer + ", 4294967292)", "DrawIndexedPrimitive(4, 4, 4, 0, 2)"}));
    EXPECT_EQ(device().vertex_count(), 4u);
    // The buffers were made to measure: the next draw discards both and binds nothing new.
    back_end().clear_calls();
    device().draw_indexed(&it);
    EXPECT_EQ(
        calls_of({"Lock", "SetIndices", "DrawIndexedPrimitive"}),
        (std::vector<std::string>{"Lock(" + vertices + ", 0, 64, 10240)", "Lock(" + index_buffer + ", 0, 12, 10240)",
                                  "DrawIndexedPrimitive(4, 4, 4, 0, 2)"}));
    EXPECT_EQ(streamed.fills, 2);
}

TEST_F(DrawPathTest, TheDynamicIndexBufferDiscardsAtItsFirstWriteAndWhenFull)
{
    DynamicIndexBuffer buffer(ready().direct3d_device());
    TestIndices six({0, 1, 2, 3, 4, 5});
    TestIndices eighteen(std::vector<std::uint16_t>(18, 1));
    const auto lock = [&] { return args("Lock").back().substr(args("Lock").back().find(',') + 2); };
    EXPECT_EQ(buffer.write(six, 0, 6), 0u);
    EXPECT_EQ(lock(), "0, 12, 10240");  // the first write discards
    EXPECT_EQ(buffer.write(eighteen, 0, 18), 0u);
    EXPECT_EQ(buffer.capacity(), 36u);  // grown to the write's size, more than twice 12
    EXPECT_EQ(lock(), "0, 36, 6144");
    EXPECT_EQ(buffer.write(six, 0, 6), 0u);
    EXPECT_EQ(lock(), "0, 12, 10240");  // full: discarded
    EXPECT_EQ(buffer.write(six, 2, 3), 6u);
    EXPECT_EQ(lock(), "12, 6, 6144");  // fits: no-overwrite
    EXPECT_EQ(buffer.position(), 18u);
}

TEST_F(DrawPathTest, StreamedVerticesAreConvertedWhereFixedFunctionDropsChannels)
{
    ready().set_immediate(true);
    TestGeometry tangents({{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_S}, {CT_COLOR, VC_COLOR0}}, 3,
                          Volatility::STREAMED);
    RenderItem it = item(gouraud_);
    it.streams = {&tangents};
    device().draw(&it);
    EXPECT_EQ(args("SetStreamSource"), std::vector<std::string>{"0, " + bound_buffer() + ", 16"});
    BYTE* data = nullptr;
    ASSERT_EQ(device().dynamic_vertex_buffer()->buffer()->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    for (std::uint32_t v = 0; v < 3; ++v) {
        for (std::uint32_t b = 0; b < 12; ++b) EXPECT_EQ(data[v * 16 + b], tangents.byte(v, b));
        for (std::uint32_t b = 0; b < 4; ++b) EXPECT_EQ(data[v * 16 + 12 + b], tangents.byte(v, 24 + b));
    }
    device().dynamic_vertex_buffer()->buffer()->Unlock();
}

// ---- Static buffers ----

TEST_F(DrawPathTest, AStaticProducerIsWrittenOnceAndAChangedOneBeforeEveryDraw)
{
    ready().set_immediate(true);
    RenderItem first = item(gouraud_);
    device().draw(&first);
    device().draw(&first);
    EXPECT_EQ(geometry_.fills, 1);
    EXPECT_EQ(args("CreateVertexBuffer"), std::vector<std::string>{"192, 8, 0, 1"});  // write-only, managed
    EXPECT_EQ(device().vertex_buffer_count(), 1u);

    TestGeometry changing(kColoured, 6, Volatility::CHANGED);
    RenderItem second = item(gouraud_);
    second.streams = {&changing};
    back_end().clear_calls();
    device().draw(&second);
    device().draw(&second);
    EXPECT_EQ(changing.fills, 2);
    EXPECT_EQ(back_end().count("CreateVertexBuffer"), 1u);
    changing.set(kColoured, 8);
    device().draw(&second);
    EXPECT_EQ(args("CreateVertexBuffer"), (std::vector<std::string>{"96, 8, 0, 1", "128, 8, 0, 1"}));
}

TEST_F(DrawPathTest, StaticVerticesConvertedForFixedFunctionLeaveOutChannelsItCannotRead)
{
    ready().set_immediate(true);
    TestGeometry shuffled({{CT_FLOAT2, VC_TEXCOORD0}, {CT_FLOAT3, VC_S}, {CT_FLOAT3, VC_POSITION}}, 2);
    RenderItem it = item(gouraud_);
    it.streams = {&shuffled};
    device().draw(&it);
    EXPECT_EQ(args("SetStreamSource"), std::vector<std::string>{"0, " + bound_buffer() + ", 20"});

    // The record's fixed-function slot holds position, then texture coordinates.
    StreamEntry entry{{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}}, 2, true, true};
    StaticVertexBuffer& record = device().static_vertex_buffer(shuffled, entry);
    BYTE* data = nullptr;
    ASSERT_EQ(record.buffers[1]->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    for (std::uint32_t v = 0; v < 2; ++v) {
        for (std::uint32_t b = 0; b < 12; ++b) EXPECT_EQ(data[v * 20 + b], shuffled.byte(v, 20 + b));
        for (std::uint32_t b = 0; b < 8; ++b) EXPECT_EQ(data[v * 20 + 12 + b], shuffled.byte(v, b));
    }
    record.buffers[1]->Unlock();
    EXPECT_EQ(shuffled.fills, 1);
}

TEST_F(DrawPathTest, ADestroyedProducerLosesItsBuffers)
{
    ready().set_immediate(true);
    auto doomed = std::make_unique<TestGeometry>(kColoured, 3);
    RenderItem it = item(gouraud_);
    it.streams = {doomed.get()};
    device().draw(&it);
    EXPECT_EQ(device().vertex_buffer_count(), 1u);
    doomed.reset();
    EXPECT_EQ(device().vertex_buffer_count(), 0u);
}

TEST(VertexConversion, CopiesChannelsByComponentAndLeavesMissingOnesAlone)
{
    const VertexFormat source_format{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_S}, {CT_COLOR, VC_COLOR0}};
    const VertexFormat target_format{{CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}, {CT_FLOAT3, VC_POSITION}};
    std::vector<std::uint8_t> source(2 * 28);
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = std::uint8_t(i);
    std::vector<std::uint8_t> target(2 * 24, 0xEE);
    std::vector<std::uint32_t> channels;
    convert_vertices(source_format, source.data(), target_format, target.data(), 2, channels);
    for (std::uint32_t v = 0; v < 2; ++v) {
        for (std::uint32_t b = 0; b < 4; ++b) EXPECT_EQ(target[v * 24 + b], source[v * 28 + 24 + b]);
        for (std::uint32_t b = 4; b < 12; ++b) EXPECT_EQ(target[v * 24 + b], 0xEE);
        for (std::uint32_t b = 0; b < 12; ++b) EXPECT_EQ(target[v * 24 + 12 + b], source[v * 28 + b]);
    }
}

}  // namespace
}  // namespace qrn::testing
