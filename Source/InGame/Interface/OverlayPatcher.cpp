#include "Source/InGame/Interface/OverlayPatcher.h"

#include "engine/render/render_device.h"

OverlayPatcher::OverlayPatcher(const qrn::RenderItem& batch, qrn::Model* model, const qrn::Matrix* view,
                               const qrn::Matrix* projection, qrn::LightSP* light, bool zero_wrap)
    : record_(batch),
      batch_(batch.parameters),
      model_(model),
      view_(view),
      projection_(projection),
      light_(light),
      zero_wrap_(zero_wrap)
{
}

void OverlayPatcher::draw(qrn::RenderDevice& device)
{
    if (record_.indices != nullptr)
        device.draw_indexed(&record_);
    else
        device.draw(&record_);
}

qrn::LightSP* OverlayPatcher::light()
{
    if (light_ != nullptr) return light_;
    return batch_ != nullptr ? batch_->light() : nullptr;
}

qrn::ExponentialFogSP* OverlayPatcher::exponential_fog() { return batch_ ? batch_->exponential_fog() : nullptr; }
qrn::Texture* OverlayPatcher::diffuse_map() { return batch_ ? batch_->diffuse_map() : nullptr; }
qrn::Texture* OverlayPatcher::self_illumination_map() { return batch_ ? batch_->self_illumination_map() : nullptr; }
qrn::Texture* OverlayPatcher::bump_map() { return batch_ ? batch_->bump_map() : nullptr; }
qrn::Texture* OverlayPatcher::distortion_map() { return batch_ ? batch_->distortion_map() : nullptr; }
qrn::Texture* OverlayPatcher::environment_map() { return batch_ ? batch_->environment_map() : nullptr; }

// Without a rasterizer part of its own the batch draws solid and unblended.
std::uint32_t OverlayPatcher::fill_mode() const
{
    const qrn::RasterizerSP* own = batch_rasterizer();
    return own != nullptr ? own->fill_mode() : 2;
}

std::uint32_t OverlayPatcher::source_blend() const
{
    const qrn::RasterizerSP* own = batch_rasterizer();
    return own != nullptr ? own->source_blend() : 1;
}

std::uint32_t OverlayPatcher::destination_blend() const
{
    const qrn::RasterizerSP* own = batch_rasterizer();
    return own != nullptr ? own->destination_blend() : 0;
}

std::uint32_t OverlayPatcher::texcoord_wrap(std::uint32_t index) const
{
    if (zero_wrap_) return 0;
    const qrn::RasterizerSP* own = batch_rasterizer();
    return own != nullptr ? own->texcoord_wrap(index) : 0;
}

const qrn::Matrix* OverlayPatcher::world() const
{
    qrn::TransformSP* own = batch_ != nullptr ? batch_->transform() : nullptr;
    return own != nullptr ? own->world() : nullptr;
}

const float* MarkerLight::first_colour() const
{
    if (first_follows_) first_[3] = *opacity_;
    return first_;
}
