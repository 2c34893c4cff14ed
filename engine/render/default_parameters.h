#pragma once

#include "engine/render/shader_parameter_source.h"

namespace qrn {

// The device's parts for a draw whose source and environment supply none:
// cull clockwise, solid fill, depth test and write, no blending, no wrapping.
class DefaultRasterizerSP final : public RasterizerSP {
public:
    static DefaultRasterizerSP& shared();

    std::uint32_t cull_mode() const override { return 1; }
    std::uint32_t fill_mode() const override { return 2; }
    std::uint32_t depth_mode() const override { return 2; }
    std::uint32_t source_blend() const override { return 1; }
    std::uint32_t destination_blend() const override { return 0; }
    std::uint32_t texcoord_wrap(std::uint32_t) const override { return 0; }
};

// The identity for world, view and projection.
class DefaultTransformSP final : public TransformSP {
public:
    static DefaultTransformSP& shared();

    const Matrix* world() const override;
    const Matrix* view() const override;
    const Matrix* projection() const override;
};

// No lights, white for both colours, opacity 1, second value 0, ambient 0.
class DefaultLightSP final : public LightSP {
public:
    static DefaultLightSP& shared();

    // One shared list that stays empty.
    const LightSet* lights() const override;
    const float* first_colour() const override { return kWhite; }
    const float* second_colour() const override { return kWhite; }
    float opacity() const override { return 1.0f; }
    float second_value() const override { return 0.0f; }

private:
    static constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The parts a device keeps from its environment source (set_environment):
// the rasterizer, transform and light parts fall back to the defaults; the
// fog and bump-environment parts stay null when the environment has none.
struct EnvironmentParts {
    RasterizerSP* rasterizer = &DefaultRasterizerSP::shared();
    TransformSP* transform = &DefaultTransformSP::shared();
    LightSP* light = &DefaultLightSP::shared();
    LinearFogSP* linear_fog = nullptr;
    ExponentialFogSP* exponential_fog = nullptr;
    BumpEnvironmentSP* bump_environment = nullptr;

    // Takes the environment's parts; a null environment gives the defaults.
    static EnvironmentParts from(ShaderParameterSource* environment);
};

}  // namespace qrn
