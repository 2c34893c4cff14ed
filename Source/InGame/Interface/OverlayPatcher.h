#pragma once

#include <cstdint>

#include "engine/render/light.h"
#include "engine/render/render_item.h"
#include "engine/render/shader_parameter_source.h"

namespace qrn {
class Matrix;
class Model;
class RenderDevice;
}  // namespace qrn

// The draw of one model batch over the 3D view: a copy of the batch whose
// parameter source is this patcher. It draws both faces without depth test,
// takes fill, blend, world matrix, exponential fog and the surface maps from
// the batch's own source, and its view, projection and light from the owner
// (the HUD's camera, or a marker's HUD matrix and light source). Patchers
// live in a vector: after the last one is appended the owner calls
// point_record_here on each, since moving a patcher breaks the back pointer.
class OverlayPatcher final : public qrn::ShaderParameterSource, public qrn::RasterizerSP, public qrn::TransformSP {
public:
    // view and projection may be null (then the draw has none); light null
    // answers the batch's own light parameters. zero_wrap: every stage's
    // texture-coordinate wrap is 0 instead of the batch's.
    OverlayPatcher(const qrn::RenderItem& batch, qrn::Model* model, const qrn::Matrix* view,
                   const qrn::Matrix* projection, qrn::LightSP* light, bool zero_wrap);

    // The record's parameter source becomes this patcher.
    void point_record_here() noexcept { record_.parameters = this; }
    // Hands the record to the device (indexed when it has indices).
    void draw(qrn::RenderDevice& device);

    qrn::RenderItem& record() noexcept { return record_; }
    qrn::Model* model() const noexcept { return model_; }
    qrn::ShaderParameterSource* batch_source() const noexcept { return batch_; }

    qrn::RasterizerSP* rasterizer() override { return this; }
    qrn::TransformSP* transform() override { return this; }
    qrn::LightSP* light() override;
    qrn::ExponentialFogSP* exponential_fog() override;
    qrn::Texture* diffuse_map() override;
    qrn::Texture* self_illumination_map() override;
    qrn::Texture* bump_map() override;
    qrn::Texture* distortion_map() override;
    qrn::Texture* environment_map() override;

    std::uint32_t cull_mode() const override { return 0; }
    std::uint32_t fill_mode() const override;
    std::uint32_t depth_mode() const override { return 0; }
    std::uint32_t source_blend() const override;
    std::uint32_t destination_blend() const override;
    std::uint32_t texcoord_wrap(std::uint32_t index) const override;

    const qrn::Matrix* world() const override;
    const qrn::Matrix* view() const override { return view_; }
    const qrn::Matrix* projection() const override { return projection_; }

private:
    qrn::RasterizerSP* batch_rasterizer() const { return batch_ != nullptr ? batch_->rasterizer() : nullptr; }

    qrn::RenderItem record_;
    qrn::ShaderParameterSource* batch_;
    qrn::Model* model_;
    const qrn::Matrix* view_;
    const qrn::Matrix* projection_;
    qrn::LightSP* light_;
    bool zero_wrap_;
};

// The light source of the marker renderers: no lights, white colours whose
// first alpha and whose opacity are the marker's opacity (read through a
// pointer at every query), a fifth value of 0 and no ambient colour.
class MarkerLight final : public qrn::LightSP {
public:
    explicit MarkerLight(const float* opacity, bool first_colour_follows) noexcept
        : opacity_(opacity), first_follows_(first_colour_follows)
    {
    }
    void set_opacity_source(const float* opacity) noexcept { opacity_ = opacity; }

    const qrn::LightSet* lights() const override { return &no_lights_; }
    const float* first_colour() const override;
    const float* second_colour() const override { return white_; }
    float opacity() const override { return *opacity_; }
    float second_value() const override { return 0.0f; }
    std::uint32_t ambient() const override { return 0; }

private:
    const float* opacity_;
    bool first_follows_;
    mutable float first_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float white_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    qrn::LightSet no_lights_;
};
