#include <gtest/gtest.h>

#include "engine/core/exceptions.h"
#include "engine/math/matrix.h"
#include "engine/render/default_parameters.h"
#include "engine/render/light.h"
#include "engine/render/renderable.h"
#include "engine/render/shader_parameter_source.h"
#include "engine/render/standard_parameters.h"
#include "engine/scene/camera.h"
#include "engine/scene/rendering_environment.h"

namespace qrn {
namespace {

class PlainSource : public ShaderParameterSource {};

// A drawable-like source that answers with the standard answers: camera
// transforms, fog while the environment's fog is on, environment ambient.
class StandardSource : public ShaderParameterSource, public TransformSP, public ExponentialFogSP, public LinearFogSP {
public:
    TransformSP* transform() override { return this; }
    ExponentialFogSP* exponential_fog() override { return fog_when_enabled<ExponentialFogSP>(this); }
    LinearFogSP* linear_fog() override { return fog_when_enabled<LinearFogSP>(this); }

    const Matrix* world() const override { return identity_transform(); }
    const Matrix* view() const override { return camera_view(); }
    const Matrix* projection() const override { return camera_projection(); }

    std::uint32_t colour() const override { return environment_fog_colour(); }
    float density() const override { return environment_fog_density(); }
    float start() const override { return environment_fog_start(); }
    float end() const override { return environment_fog_end(); }
};

class PlacedCamera : public Camera {
public:
    PlacedCamera()
    {
        view_.set_translation({0, 0, 10});
        projection_.m[2][3] = 1;
    }
};

class AdditiveRasterizer : public ShaderParameterSource, public RasterizerSP {
public:
    RasterizerSP* rasterizer() override { return this; }
    std::uint32_t cull_mode() const override { return 0; }
    std::uint32_t fill_mode() const override { return 2; }
    std::uint32_t depth_mode() const override { return 1; }
    std::uint32_t source_blend() const override { return 4; }
    std::uint32_t destination_blend() const override { return 1; }
    std::uint32_t texcoord_wrap(std::uint32_t index) const override { return index == 0 ? 3 : 0; }
};

TEST(ShaderParameterSource, ASourceThatOverridesNothingAnswersNoneEverywhere)
{
    PlainSource source;
    EXPECT_EQ(source.rasterizer(), nullptr);
    EXPECT_EQ(source.transform(), nullptr);
    EXPECT_EQ(source.light(), nullptr);
    EXPECT_EQ(source.linear_fog(), nullptr);
    EXPECT_EQ(source.exponential_fog(), nullptr);
    EXPECT_EQ(source.bump_environment(), nullptr);
    EXPECT_EQ(source.diffuse_map(), nullptr);
    EXPECT_EQ(source.second_map(), nullptr);
    EXPECT_EQ(source.self_illumination_map(), nullptr);
    EXPECT_EQ(source.bump_map(), nullptr);
    EXPECT_EQ(source.distortion_map(), nullptr);
    EXPECT_EQ(source.environment_map(), nullptr);
}

TEST(EnvironmentParts, MissingPartsFallBackToTheDeviceDefaults)
{
    PlainSource source;
    for (ShaderParameterSource* environment :
         {static_cast<ShaderParameterSource*>(&source), static_cast<ShaderParameterSource*>(nullptr)}) {
        const EnvironmentParts parts = EnvironmentParts::from(environment);
        const RasterizerSP& r = *parts.rasterizer;
        EXPECT_EQ(r.cull_mode(), 1u);  // clockwise
        EXPECT_EQ(r.fill_mode(), 2u);  // solid
        EXPECT_EQ(r.depth_mode(), 2u);
        EXPECT_EQ(r.source_blend(), 1u);  // one/zero: no blending
        EXPECT_EQ(r.destination_blend(), 0u);
        for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(r.texcoord_wrap(i), 0u);

        EXPECT_EQ(*parts.transform->world(), Matrix::identity());
        EXPECT_EQ(*parts.transform->view(), Matrix::identity());
        EXPECT_EQ(*parts.transform->projection(), Matrix::identity());

        const LightSP& light = *parts.light;
        ASSERT_NE(light.lights(), nullptr);
        EXPECT_TRUE(light.lights()->lights.empty());
        EXPECT_EQ(light.first_colour(), light.second_colour());
        for (int i = 0; i < 4; ++i) EXPECT_EQ(light.first_colour()[i], 1.0f);
        EXPECT_EQ(light.opacity(), 1.0f);
        EXPECT_EQ(light.second_value(), 0.0f);
        EXPECT_EQ(light.ambient(), 0u);

        EXPECT_EQ(parts.linear_fog, nullptr);
        EXPECT_EQ(parts.exponential_fog, nullptr);
        EXPECT_EQ(parts.bump_environment, nullptr);
    }
}

TEST(EnvironmentParts, AnEnvironmentsOwnPartsAreKept)
{
    AdditiveRasterizer source;
    const EnvironmentParts parts = EnvironmentParts::from(&source);
    EXPECT_EQ(parts.rasterizer, &source);
    EXPECT_EQ(parts.rasterizer->source_blend(), 4u);  // additive by alpha
    EXPECT_EQ(parts.rasterizer->destination_blend(), 1u);
    EXPECT_EQ(parts.rasterizer->texcoord_wrap(0), 3u);
    EXPECT_EQ(parts.transform, &DefaultTransformSP::shared());
}

class StandardAnswers : public ::testing::Test {
protected:
    RenderingEnvironment environment;
    StandardSource source;
};

TEST_F(StandardAnswers, TransformsFollowTheCurrentCamera)
{
    TransformSP& transform = *source.transform();
    EXPECT_EQ(*transform.world(), Matrix::identity());
    // No camera: the identity rather than a dangling read.
    EXPECT_EQ(*transform.view(), Matrix::identity());
    EXPECT_EQ(*transform.projection(), Matrix::identity());

    PlacedCamera camera;
    environment.camera = &camera;
    EXPECT_EQ(transform.view(), &camera.view_matrix());
    EXPECT_EQ(transform.projection(), &camera.projection_matrix());
    EXPECT_EQ(transform.view()->translation(), Vector3(0, 0, 10));
}

TEST_F(StandardAnswers, FogOnlyWhileTheEnvironmentsFogIsOn)
{
    environment.fog_colour = 0x00336699;
    environment.fog_density = 0.002f;
    environment.fog_start = 50;
    environment.fog_end = 900;
    EXPECT_EQ(source.exponential_fog(), nullptr);
    EXPECT_EQ(source.linear_fog(), nullptr);

    environment.fog_enabled = true;
    ASSERT_NE(source.exponential_fog(), nullptr);
    EXPECT_EQ(source.exponential_fog()->colour(), 0x00336699u);
    EXPECT_EQ(source.exponential_fog()->density(), 0.002f);
    ASSERT_NE(source.linear_fog(), nullptr);
    EXPECT_EQ(source.linear_fog()->start(), 50.0f);
    EXPECT_EQ(source.linear_fog()->end(), 900.0f);

    environment.fog_enabled = false;
    EXPECT_EQ(source.exponential_fog(), nullptr);
}

TEST_F(StandardAnswers, AmbientIsTheEnvironments)
{
    EXPECT_EQ(environment_ambient(), 0u);
    environment.ambient = 0x00202020;
    EXPECT_EQ(environment_ambient(), 0x00202020u);
}

TEST(RenderingEnvironment, OneInstanceAtATimeWithTheSpecifiedAssertions)
{
    try {
        RenderingEnvironment::instance();
        FAIL() << "an environment was found before one was made";
    } catch (const AssertionException& error) {
        EXPECT_EQ(error.expression(), "_instance!=0");
    }
    {
        RenderingEnvironment environment;
        EXPECT_EQ(RenderingEnvironment::instance(), &environment);
        EXPECT_EQ(environment.camera, nullptr);
        EXPECT_FALSE(environment.fog_enabled);
        try {
            RenderingEnvironment second;
            FAIL() << "a second environment was made";
        } catch (const AssertionException& error) {
            EXPECT_EQ(error.expression(), "_instance==0");
        }
        EXPECT_EQ(RenderingEnvironment::instance(), &environment);
    }
    EXPECT_THROW(RenderingEnvironment::instance(), AssertionException);
    EXPECT_THROW(environment_fog_enabled(), AssertionException);
}

TEST(Renderable, IsVisibleUntilHidden)
{
    struct Dot : Renderable {
        void render(RenderDevice&) override {}
    } dot;
    EXPECT_TRUE(dot.is_visible());
    dot.set_visible(false);
    EXPECT_FALSE(dot.is_visible());
}

}  // namespace
}  // namespace qrn
