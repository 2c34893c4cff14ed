// The linked kind of vertex processing on the fake back end: the device binds
// its linker, declarations skip what the shader does not read, shaders are made
// once per layout, and every draw sends the shader's constants.

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>

#include "draw_support.h"
#include "engine/D3DDriver/d3d_custom_vertex_shader.h"
#include "engine/core/exceptions.h"
#include "engine/render/render_exceptions.h"
#include "fake_device_fixture.h"
#include "tests/support/temp_folder.h"

namespace qrn::testing {
namespace {

std::string hex(DWORD token)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", token);
    return text;
}

// The argument text the fake records for a declaration with function tokens.
std::string created(std::initializer_list<DWORD> declaration)
{
    std::string tokens;
    for (DWORD token : declaration) {
        if (!tokens.empty()) tokens += ' ';
        tokens += hex(token);
    }
    return "[" + tokens + "], tokens, 0";
}

class CustomShaderTest : public FakeDeviceTest {
protected:
    D3DCustomVertexShader& processor(const std::vector<std::int32_t>& program)
    {
        D3DVertexShader* made = device().vertex_processor(program);
        EXPECT_NE(made, nullptr);
        auto* custom = dynamic_cast<D3DCustomVertexShader*>(made);
        if (!custom) throw std::logic_error("no linked processor");
        return *custom;
    }

    const VertexFormat mesh_format_{
        {CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}};
};

TEST_F(CustomShaderTest, TheDeviceLinksProgramsOfFragmentInstructionsOnly)
{
    device().go_windowed();
    EXPECT_EQ(processor({0, 15, 6}).linked().light_position_count(), 0u);
    EXPECT_EQ(device().vertex_processor({0, 15, 6, 23}), nullptr);  // no fragment for 23
    EXPECT_EQ(device().vertex_processor({0, 15, 6, 99}), nullptr);
}

TEST_F(CustomShaderTest, ADataFolderWithoutTheFragmentFileEndsTheDevicesConstruction)
{
    corvane_test::TempFolder empty;
    try {
        D3DRenderDevice device(window_.handle(), empty.path().string(), fake_factory(back_end_));
        ADD_FAILURE() << "made a device without fragment file";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not find fragments.nvo");
    }
    EXPECT_TRUE(back_end().calls.empty());  // before Direct3D is asked for anything
}

TEST_F(CustomShaderTest, TheDeclarationReadsThePositionAndSkipsEveryOtherChannel)
{
    device().go_windowed();
    D3DCustomVertexShader& shader = processor({0, 15, 6});
    TestGeometry mesh(mesh_format_, 7);
    GeometryProducer* streams[] = {&mesh};
    StreamTable table;
    const DWORD handle = shader.shader_for_streams(device(), streams, table);
    EXPECT_NE(handle, 0u);
    EXPECT_EQ(args("CreateVertexShader"),
              std::vector<std::string>{created({D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_SKIP(3),
                                                D3DVSD_SKIP(1), D3DVSD_SKIP(2), D3DVSD_END()})});
    EXPECT_EQ(table.streams[0].format, mesh_format_);
    EXPECT_EQ(table.streams[0].vertex_count, 7u);
    EXPECT_FALSE(table.streams[0].repacked);
    EXPECT_TRUE(table.streams[0].fixed_order);

    // The same layout again: the shader made for it, without asking Direct3D.
    back_end().clear_calls();
    EXPECT_EQ(shader.shader_for_streams(device(), streams, table), handle);
    EXPECT_TRUE(args("CreateVertexShader").empty());
}

TEST_F(CustomShaderTest, FixedOrderTellsWhetherTheLayoutRunsInFixedFunctionOrder)
{
    device().go_windowed();
    D3DCustomVertexShader& shader = processor({0, 15, 6, 3, 8, 2, 7});
    struct Case {
        VertexFormat format;
        bool fixed_order;
    };
    const Case cases[] = {
        {{{CT_FLOAT3, VC_POSITION}, {CT_COLOR, VC_COLOR0}, {CT_FLOAT2, VC_TEXCOORD0}}, true},
        {{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT2, VC_TEXCOORD0}, {CT_COLOR, VC_COLOR0}}, false},
        {{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_S}, {CT_COLOR, VC_COLOR0}}, false},  // s has no fixed place
        {{{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_POSITION}}, false},
    };
    for (const Case& c : cases) {
        TestGeometry mesh(c.format, 3);
        GeometryProducer* streams[] = {&mesh};
        StreamTable table;
        shader.shader_for_streams(device(), streams, table);
        EXPECT_EQ(table.streams[0].fixed_order, c.fixed_order) << c.format.size();
        EXPECT_FALSE(table.streams[0].repacked);
    }
}

TEST_F(CustomShaderTest, EachStreamsTokensFollowItsStreamTokenAndUnreadStreamsAreLeftOut)
{
    device().go_windowed();
    D3DCustomVertexShader& shader = processor({0, 15, 6, 3, 8});
    // Texture coordinates behind a skipped normal in stream 0; position in
    // stream 2, behind a channel the shader does not read; nothing read in stream 1.
    TestGeometry first({{CT_FLOAT3, VC_NORMAL}, {CT_FLOAT2, VC_TEXCOORD0}}, 4);
    TestGeometry second({{CT_COLOR, VC_COLOR1}}, 4);
    TestGeometry third({{CT_SHORT2, VC_AUX1}, {CT_FLOAT3, VC_POSITION}}, 4);
    GeometryProducer* streams[] = {&first, &second, &third};
    StreamTable table;
    EXPECT_NE(shader.shader_for_streams(device(), streams, table), 0u);
    const int texcoord = shader.linked().input_slots()[VC_TEXCOORD0];
    EXPECT_EQ(args("CreateVertexShader"),
              std::vector<std::string>{
                  created({D3DVSD_STREAM(0), D3DVSD_SKIP(3), D3DVSD_REG(DWORD(texcoord), D3DVSDT_FLOAT2),
                           D3DVSD_STREAM(2), D3DVSD_SKIP(1), D3DVSD_REG(0, D3DVSDT_FLOAT3), D3DVSD_END()})});
    EXPECT_EQ(table.streams[1].format, (VertexFormat{{CT_COLOR, VC_COLOR1}}));
}

TEST_F(CustomShaderTest, RefusedDeclarationsDrawNothingAndOtherFailuresRaise)
{
    device().go_windowed();
    D3DCustomVertexShader& shader = processor({0, 15, 6});
    TestGeometry mesh(mesh_format_, 3);
    GeometryProducer* streams[] = {&mesh};
    StreamTable table;

    back_end().fail_nth("CreateVertexShader", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(shader.shader_for_streams(device(), streams, table), 0u);
    EXPECT_NE(shader.shader_for_streams(device(), streams, table), 0u);  // not remembered: asked again
    EXPECT_EQ(args("CreateVertexShader").size(), 2u);

    TestGeometry other({{CT_FLOAT3, VC_POSITION}}, 3);
    GeometryProducer* other_streams[] = {&other};
    back_end().fail_always("CreateVertexShader", D3DERR_OUTOFVIDEOMEMORY);
    try {
        shader.shader_for_streams(device(), other_streams, table);
        ADD_FAILURE() << "a refusal passed";
    } catch (const D3DCallFailedException& error) {
        EXPECT_EQ(error.code(), D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(std::string(error.what())
                      .rfind("Could not render object because IDirect3D8::CreateVertexShader "
                             "call failed.\n",
                             0),
                  0u);
    }
}

TEST_F(CustomShaderTest, ReleasingTheDeviceDeletesTheShadersMadeForEachLayout)
{
    device().go_windowed();
    D3DCustomVertexShader& shader = processor({0, 15, 6});
    TestGeometry one(mesh_format_, 3), two({{CT_FLOAT3, VC_POSITION}}, 3);
    GeometryProducer* first[] = {&one};
    GeometryProducer* second[] = {&two};
    StreamTable table;
    const DWORD a = shader.shader_for_streams(device(), first, table);
    const DWORD b = shader.shader_for_streams(device(), second, table);
    EXPECT_NE(a, b);
    back_end().clear_calls();
    device().release_device();
    EXPECT_EQ(args("DeleteVertexShader"), (std::vector<std::string>{std::to_string(a), std::to_string(b)}));
}

TEST_F(CustomShaderTest, EachDrawSendsTheConstantsWithTheBestLightsForTheObject)
{
    device().go_windowed();
    // Two light directions, three lights: the two nearest the object are read, best first.
    D3DCustomVertexShader& shader = processor({0, 15, 6, 18, 18});
    Light near_light, far_light, middle_light;
    near_light.set_position({1.0f, 0.0f, 0.0f});
    middle_light.set_position({0.0f, 3.0f, 0.0f});
    far_light.set_position({0.0f, 0.0f, 9.0f});
    for (Light* light : {&near_light, &middle_light, &far_light}) {
        light->range = 10.0f;
        light->update_transforms();
    }
    TestSource source;
    source.has_light = true;
    source.light_set.lights = {&far_light, &near_light, &middle_light};
    source.world_matrix.set_translation({0.0f, 0.0f, 0.0f});
    shader.update_parameters(device(), source);
    ASSERT_EQ(shader.selected_lights().size(), 2u);
    EXPECT_EQ(shader.selected_lights()[0].light, &near_light);
    EXPECT_EQ(shader.selected_lights()[1].light, &middle_light);

    device().flush();
    const auto& records = shader.linked().constants();
    ASSERT_EQ(records.size(), 6u);
    float value[4];
    device().direct3d_device()->GetVertexShaderConstant(records[4].slot, value, 1);
    EXPECT_EQ(std::vector<float>(value, value + 3), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    device().direct3d_device()->GetVertexShaderConstant(records[5].slot, value, 1);
    EXPECT_EQ(std::vector<float>(value, value + 3), (std::vector<float>{0.0f, 3.0f, 0.0f}));

    // Without a light part no light is chosen: both positions read zero.
    source.has_light = false;
    shader.update_parameters(device(), source);
    device().flush();
    device().direct3d_device()->GetVertexShaderConstant(records[4].slot, value, 1);
    EXPECT_EQ(std::vector<float>(value, value + 4), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

    source.has_transform = false;
    try {
        shader.update_parameters(device(), source);
        ADD_FAILURE() << "drew without transforms";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "tsp!=0");
    }
}

}  // namespace
}  // namespace qrn::testing
