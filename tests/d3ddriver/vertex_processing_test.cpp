#include <gtest/gtest.h>

#include <memory>

#include "draw_support.h"
#include "engine/D3DDriver/d3d_fixed_function_shader.h"
#include "engine/core/exceptions.h"
#include "engine/render/render_exceptions.h"
#include "fake_device_fixture.h"

namespace qrn::testing {
namespace {

// ---- Light choice ----

// The light choice of the processor base, seen from a test.
class ChoosingShader final : public D3DVertexShader {
public:
    DWORD shader_for_streams(D3DRenderDevice&, std::span<GeometryProducer* const>, StreamTable&) override { return 0; }
    void update_parameters(D3DRenderDevice&, ShaderParameterSource&) override {}

    std::vector<const Light*> choose(const LightSet& lights, std::size_t count, Vector3 at = {})
    {
        object_position_ = at;
        choose_lights(lights, count);
        std::vector<const Light*> chosen;
        for (const SelectedLight& selected : selected_lights()) chosen.push_back(selected.light);
        return chosen;
    }
};

std::unique_ptr<Light> light_at(Vector3 position, float range, float brightness, float start = 0.0f)
{
    auto light = std::make_unique<Light>();
    light->set_position(position);
    light->update_transforms();
    light->range = range;
    light->start = start;
    light->colour = {brightness, brightness, brightness, 1.0f};
    return light;
}

TEST(LightChoice, KeepsTheBestScoresBestFirst)
{
    // Scores (range - d) / (range - start) x brightness: 0.9 x 3, 0.5 x 3, 0.95 x 0.3, 0.8 x 6.
    auto near = light_at({1, 0, 0}, 10, 1);
    auto middle = light_at({5, 0, 0}, 10, 1);
    auto dim = light_at({0.5f, 0, 0}, 10, 0.1f);
    auto bright = light_at({0, 2, 0}, 10, 2);
    LightSet set;
    set.lights = {near.get(), middle.get(), dim.get(), bright.get()};
    ChoosingShader shader;
    EXPECT_EQ(shader.choose(set, 2), (std::vector<const Light*>{bright.get(), near.get()}));
    EXPECT_EQ(shader.choose(set, 8), (std::vector<const Light*>{bright.get(), near.get(), middle.get(), dim.get()}));
    EXPECT_TRUE(shader.choose(set, 0).empty());
}

TEST(LightChoice, DistanceIsMeasuredFromTheObjectAndStartShortensTheReach)
{
    auto left = light_at({-4, 0, 0}, 10, 1);
    auto right = light_at({4, 0, 0}, 10, 1, 5);
    LightSet set;
    set.lights = {left.get(), right.get()};
    ChoosingShader shader;
    // From x = 3: left scores 3/10, right (10 - 1) / 5.
    EXPECT_EQ(shader.choose(set, 1, {3, 0, 0}), std::vector<const Light*>{right.get()});
    // From x = -4: left scores 1, right (10 - 8) / 5.
    EXPECT_EQ(shader.choose(set, 1, {-4, 0, 0}), std::vector<const Light*>{left.get()});
}

TEST(LightChoice, ALaterLightNeedsAStrictlyHigherScoreToDisplaceAKeptOne)
{
    auto first = light_at({1, 0, 0}, 10, 1);
    auto equal = light_at({0, 1, 0}, 10, 1);
    LightSet set;
    set.lights = {first.get(), equal.get()};
    ChoosingShader shader;
    EXPECT_EQ(shader.choose(set, 1), std::vector<const Light*>{first.get()});
}

// ---- Processor cache ----

// A linked processor stand-in that counts how often it was made.
class CountingProcessor final : public D3DVertexShader {
public:
    DWORD shader_for_streams(D3DRenderDevice&, std::span<GeometryProducer* const>, StreamTable&) override { return 1; }
    void update_parameters(D3DRenderDevice&, ShaderParameterSource&) override {}
};

class ProcessorCacheTest : public FakeDeviceTest {};

TEST_F(ProcessorCacheTest, FixedFunctionProgramsAreMadeOnceAndKeptPerProgram)
{
    device().go_windowed();
    D3DVertexShader* transform_only = device().vertex_processor({kFFTransform});
    ASSERT_NE(transform_only, nullptr);
    EXPECT_NE(dynamic_cast<D3DFixedFunctionShader*>(transform_only), nullptr);
    EXPECT_EQ(device().vertex_processor({kFFTransform}), transform_only);
    D3DVertexShader* lit = device().vertex_processor({kFFTransform, kFFLight});
    EXPECT_NE(lit, transform_only);
    EXPECT_EQ(device().vertex_processor({kFFTransform, kFFLight}), lit);
}

TEST_F(ProcessorCacheTest, ProgramsOfUnknownInstructionsHaveNoProcessor)
{
    device().go_windowed();
    EXPECT_EQ(device().vertex_processor({27}), nullptr);
    EXPECT_EQ(device().vertex_processor({-1}), nullptr);
    EXPECT_EQ(device().vertex_processor({}), nullptr);
}

TEST_F(ProcessorCacheTest, LinkedProgramsNeedAFactoryAndAProgrammableDevice)
{
    device().set_linked_processor_factory(nullptr);  // the device's own linker is set aside
    device().go_windowed();
    // Without a factory the device offers no vertex shaders at all.
    EXPECT_EQ(device().caps().VertexShaderVersion & 0xFFFF, 0u);
    EXPECT_EQ(device().vertex_processor({0, 15, 6}), nullptr);
}

TEST_F(ProcessorCacheTest, TheFactoryMakesLinkedProcessorsAndARefusalIsTriedAgain)
{
    int made = 0;
    bool links = false;
    device().set_linked_processor_factory(
        [&](D3DRenderDevice&, std::span<const std::int32_t> program) -> std::unique_ptr<D3DVertexShader> {
            ++made;
            EXPECT_EQ(std::vector<std::int32_t>(program.begin(), program.end()), (std::vector<std::int32_t>{0, 15, 6}));
            if (!links) throw CapabilityViolationException();
            return std::make_unique<CountingProcessor>();
        });
    device().go_windowed();
    EXPECT_NE(device().caps().VertexShaderVersion & 0xFFFF, 0u);
    EXPECT_EQ(device().vertex_processor({0, 15, 6}), nullptr);
    links = true;
    D3DVertexShader* linked = device().vertex_processor({0, 15, 6});
    EXPECT_NE(linked, nullptr);
    EXPECT_EQ(device().vertex_processor({0, 15, 6}), linked);
    EXPECT_EQ(made, 2);
}

TEST_F(ProcessorCacheTest, ReleasingTheDeviceDropsItsProcessorsAndTheirShaders)
{
    device().go_windowed();
    D3DVertexShader* processor = device().vertex_processor({kFFTransform});
    ASSERT_NE(processor, nullptr);
    TestGeometry geometry({{CT_FLOAT3, VC_POSITION}}, 3);
    GeometryProducer* streams[] = {&geometry};
    StreamTable table;
    const DWORD handle = processor->shader_for_streams(device(), streams, table);
    back_end().clear_calls();
    device().release_device();
    EXPECT_EQ(args("DeleteVertexShader"), std::vector<std::string>{std::to_string(handle)});
}

// ---- Fixed-function processor ----

class FixedFunctionTest : public FakeDeviceTest {
protected:
    D3DFixedFunctionShader& processor(std::vector<std::int32_t> program)
    {
        if (!device().direct3d_device()) device().go_windowed();
        auto* shader = dynamic_cast<D3DFixedFunctionShader*>(device().vertex_processor(program));
        EXPECT_NE(shader, nullptr);
        return *shader;
    }

    // update_parameters and a flush; the calls that reached the back end.
    std::vector<std::string> update(D3DFixedFunctionShader& shader, ShaderParameterSource& source)
    {
        back_end().clear_calls();
        shader.update_parameters(device(), source);
        device().flush();
        return back_end().texts();
    }

    StreamTable table_;
};

TEST_F(FixedFunctionTest, CountsItsInstructionsAndCutsLightsToWhatTheDeviceEnables)
{
    back_end().config.caps.MaxActiveLights = 2;
    D3DFixedFunctionShader& shader =
        processor({kFFTransform, kFFLight, kFFLight, kFFLight, kFFEmissive, kFFReflection, kFFReflection});
    EXPECT_EQ(shader.transform_count(), 1u);
    EXPECT_EQ(shader.light_count(), 2u);
    EXPECT_EQ(shader.emissive_count(), 1u);
    EXPECT_EQ(shader.reflection_count(), 2u);
}

TEST_F(FixedFunctionTest, ALinkedInstructionInsideAFixedFunctionProgramBreaksAnAssertion)
{
    device().go_windowed();
    try {
        device().vertex_processor({kFFTransform, 6});
        FAIL() << "no assertion";
    } catch (const AssertionException& e) {
        EXPECT_EQ(e.expression(),
                  "program[i] >= RenderMethod::D3DFF_INSTRUCTION_BEGIN && program[i] < "
                  "RenderMethod::D3DFF_INSTRUCTION_END");
    }
}

TEST_F(FixedFunctionTest, ChannelsWithoutAFixedFunctionPlaceAreDroppedAndTheStreamRepacked)
{
    D3DFixedFunctionShader& shader = processor({kFFTransform});
    TestGeometry plain({{CT_FLOAT3, VC_POSITION}, {CT_FLOAT3, VC_NORMAL}, {CT_FLOAT2, VC_TEXCOORD0}}, 4);
    TestGeometry tangents({{CT_FLOAT3, VC_S}, {CT_FLOAT3, VC_T}, {CT_COLOR, VC_COLOR0}}, 5);
    // Out of fixed-function order: the buffer must be converted, not only declared differently.
    TestGeometry shuffled({{CT_FLOAT2, VC_TEXCOORD1}, {CT_FLOAT1, VC_BONEWEIGHTS1}}, 6);
    GeometryProducer* streams[] = {&plain, &tangents, &shuffled};
    back_end().clear_calls();
    const DWORD handle = shader.shader_for_streams(device(), streams, table_);
    EXPECT_NE(handle, 0u);

    EXPECT_FALSE(table_.streams[0].repacked);
    EXPECT_EQ(table_.streams[0].vertex_count, 4u);
    EXPECT_TRUE(table_.streams[1].repacked);
    EXPECT_EQ(table_.streams[1].format, (VertexFormat{{CT_COLOR, VC_COLOR0}}));
    EXPECT_TRUE(table_.streams[2].repacked);
    EXPECT_EQ(table_.streams[2].format, (VertexFormat{{CT_FLOAT1, VC_BONEWEIGHTS1}, {CT_FLOAT2, VC_TEXCOORD1}}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(table_.streams[i].fixed_order);

    // Stream 0: position v0 float3, normal v3 float3, texcoord0 v7 float2; stream 1: colour v5;
    // stream 2: blend weight v1 float1, texcoord1 v8 float2.
    EXPECT_EQ(args("CreateVertexShader"),
              std::vector<std::string>{"[20000000 40020000 40020003 40010007 20000001 40040005 20000002 40000001 "
                                       "40010008 ffffffff], null, 0"});
    back_end().clear_calls();
    EXPECT_EQ(shader.shader_for_streams(device(), streams, table_), handle);
    EXPECT_EQ(back_end().count("CreateVertexShader"), 0u);
}

TEST_F(FixedFunctionTest, WithoutTheTransformInstructionDrawsUseIdentityTransforms)
{
    D3DFixedFunctionShader& shader = processor({kFFLight});
    TestSource source;
    source.world_matrix.set_translation({1, 2, 3});
    const std::string identity = "[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]";
    update(shader, source);
    EXPECT_EQ(args("SetTransform"), (std::vector<std::string>{"256, " + identity, "2, " + identity, "3, " + identity}));
}

TEST_F(FixedFunctionTest, TheTransformInstructionNeedsATransformPart)
{
    D3DFixedFunctionShader& shader = processor({kFFTransform});
    TestSource source;
    source.has_transform = false;
    try {
        shader.update_parameters(device(), source);
        FAIL() << "no assertion";
    } catch (const AssertionException& e) {
        EXPECT_EQ(e.expression(), "tsp!=0");
    }
}

TEST_F(FixedFunctionTest, SourcesTransformsAreSentOnlyWhenTheyChange)
{
    D3DFixedFunctionShader& shader = processor({kFFTransform});
    TestSource source;
    source.world_matrix.set_translation({1, 2, 3});
    update(shader, source);
    EXPECT_EQ(back_end().count("SetTransform"), 3u);
    EXPECT_EQ(update(shader, source), std::vector<std::string>{});
    source.world_matrix.set_translation({4, 5, 6});
    update(shader, source);
    EXPECT_EQ(args("SetTransform"), std::vector<std::string>{"256, [1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1]"});
}

TEST_F(FixedFunctionTest, WithoutLightsOrLightPartLightingIsSwitchedOff)
{
    D3DFixedFunctionShader& shader = processor({kFFTransform});
    TestSource source;
    update(shader, source);
    EXPECT_EQ(args("SetRenderState"), std::vector<std::string>{"137, 0"});
    EXPECT_EQ(back_end().count("SetMaterial"), 0u);
}

TEST_F(FixedFunctionTest, ALightPartLightsTheMaterialWithTheChosenLights)
{
    back_end().config.caps.MaxActiveLights = 2;
    D3DFixedFunctionShader& shader = processor({kFFTransform, kFFLight, kFFLight, kFFLight});
    auto weak = light_at({0, 0, 9}, 10, 0.5f);
    auto strong = light_at({0, 0, 1}, 100, 1);
    auto middle = light_at({0, 0, 2}, 10, 1);
    TestSource source;
    source.has_light = true;
    source.opacity_value = 0.5f;
    source.ambient_colour = 0xFF202020;
    source.light_set.lights = {weak.get(), strong.get(), middle.get()};
    update(shader, source);
    // The two best, best first, under the indices of their first upload.
    EXPECT_EQ(args("SetLight"), (std::vector<std::string>{"0, 1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 800, 1, 0.05, 0",
                                                          "1, 1, 1, 1, 1, 0, 0, 0, 2, 0, 0, 0, 80, 1, 0.5, 0"}));
    EXPECT_EQ(args("LightEnable"), (std::vector<std::string>{"0, 1", "1, 1"}));
    EXPECT_EQ(args("SetMaterial"), std::vector<std::string>{"1, 1, 1, 0.5, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0"});
    const std::vector<std::string> states = args("SetRenderState");
    EXPECT_NE(
        std::find(states.begin(), states.end(), std::to_string(D3DRS_AMBIENT) + ", " + std::to_string(0xFF202020u)),
        states.end());
    EXPECT_EQ(strong->cache_flags() & Light::kChanged, 0u);

    // The same object in the same frame: the lights stand, nothing is sent again.
    EXPECT_EQ(update(shader, source), std::vector<std::string>{});

    // A later frame with the strong light gone from the list: the weak one comes on, the strong one off.
    device().begin_scene();
    device().end_scene();
    source.light_set.lights = {weak.get(), middle.get()};
    update(shader, source);
    EXPECT_EQ(args("LightEnable"), (std::vector<std::string>{"0, 0", "2, 1"}));
}

TEST_F(FixedFunctionTest, WithoutATransformPartTheFirstLightsOfTheListAreUsed)
{
    D3DFixedFunctionShader& shader = processor({kFFLight});
    auto weak = light_at({0, 0, 9}, 10, 0.5f);
    auto strong = light_at({0, 0, 1}, 100, 1);
    TestSource source;
    source.has_transform = false;
    source.has_light = true;
    source.light_set.lights = {weak.get(), strong.get()};
    update(shader, source);
    EXPECT_EQ(args("LightEnable"), std::vector<std::string>{"0, 1"});
    ASSERT_EQ(args("SetLight").size(), 1u);
    EXPECT_EQ(args("SetLight")[0].substr(0, 8), "0, 1, 0.");  // the weak light, index 0
}

TEST_F(FixedFunctionTest, WithoutALightPartTheVertexColourIsTheDiffuseMaterial)
{
    D3DFixedFunctionShader& shader = processor({kFFTransform, kFFLight});
    TestSource source;
    update(shader, source);
    EXPECT_EQ(args("SetMaterial"), std::vector<std::string>{"0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0"});
    // Lighting stays on (the default); emissive from the material, diffuse from the vertex's first colour.
    EXPECT_EQ(args("SetRenderState"), (std::vector<std::string>{"148, 0", "145, 1"}));

    // The emissive instruction takes the emissive colour from the vertex too.
    D3DFixedFunctionShader& emissive = processor({kFFTransform, kFFLight, kFFEmissive});
    update(emissive, source);
    EXPECT_EQ(args("SetRenderState"), std::vector<std::string>{"148, 1"});
}

TEST_F(FixedFunctionTest, CubicReflectionTurnsTheReflectionVectorBackIntoWorldSpace)
{
    D3DFixedFunctionShader& shader = processor({kFFTransform, kFFReflection});
    TestSource source;
    source.view_matrix.set_rotation(0, 1.5707964f, 0);
    source.view_matrix.set_translation({5, 6, 7});
    update(shader, source);
    EXPECT_EQ(
        args("SetTextureStageState"),
        (std::vector<std::string>{"1, 11, " + std::to_string(D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR | 1), "1, 24, 3"}));
    D3DMATRIX sent{};
    device().direct3d_device()->GetTransform(D3DTS_TEXTURE1, &sent);
    Matrix expected = source.view_matrix;
    expected.set_translation({0, 0, 0});
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(sent.m[r][c], expected.m[c][r], 1e-6f) << r << c;
        EXPECT_EQ(sent.m[3][r], 0.0f);
    }
}

// ---- Light upload ----

TEST_F(FakeDeviceTest, LightsGetIndicesInOrderOfFirstUploadAndAreSentOnlyWhenChanged)
{
    device().go_windowed();
    auto first = light_at({1, 2, 3}, 100, 1);
    auto second = light_at({0, 0, 0}, 10, 1);
    back_end().clear_calls();
    EXPECT_EQ(device().upload_light(*first), 0u);
    EXPECT_EQ(device().upload_light(*second), 1u);
    EXPECT_EQ(device().upload_light(*first), 0u);
    EXPECT_EQ(args("SetLight"), (std::vector<std::string>{"0, 1, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 800, 1, 0.05, 0",
                                                          "1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 80, 1, 0.5, 0"}));
    first->range = 50;
    EXPECT_EQ(device().upload_light(*first), 0u);
    EXPECT_EQ(back_end().count("SetLight"), 3u);
}

TEST_F(FakeDeviceTest, ADestroyedLightGivesItsIndexToTheNextNewLight)
{
    device().go_windowed();
    auto first = light_at({1, 2, 3}, 100, 1);
    auto second = light_at({0, 0, 0}, 10, 1);
    EXPECT_EQ(device().upload_light(*first), 0u);
    EXPECT_EQ(device().upload_light(*second), 1u);
    first.reset();
    auto third = light_at({0, 0, 0}, 10, 0.5f);
    back_end().clear_calls();
    EXPECT_EQ(device().upload_light(*third), 0u);
    EXPECT_EQ(back_end().count("SetLight"), 1u);
}

TEST_F(FakeDeviceTest, ALightOfAnotherTypeCannotBeUploaded)
{
    device().go_windowed();
    auto spot = light_at({0, 0, 0}, 10, 1);
    spot->type = 2;
    EXPECT_THROW(
        {
            try {
                device().upload_light(*spot);
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "LightType not supported");
                throw;
            }
        },
        std::runtime_error);
}

}  // namespace
}  // namespace qrn::testing
