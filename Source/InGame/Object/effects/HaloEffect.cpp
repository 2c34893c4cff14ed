#include "Source/InGame/Object/effects/HaloEffect.h"

#include <cmath>

namespace EffectClasses {

HaloEffect::HaloEffect(GameWorld* world, qrn::BillboardGroup* group, std::uint32_t blend_mode, Settings settings,
                       Channels channels)
    : world_(world), group_(group), blend_mode_(blend_mode), settings_(settings), channels_(channels)
{
    default_billboard_.size = settings_.size;
    pool_.reserve(kReadyInstances, [this](Instance& made) { made.owner_ = this; });
}

EffectInstance* HaloEffect::create_instance(const EffectTransform* transform, float age)
{
    Instance* halo = pool_.take([this](Instance& made) { made.owner_ = this; });
    halo->billboard_ = default_billboard_;
    const EffectTransform at = transform != nullptr ? *transform : EffectTransform{};
    if (settings_.align) {
        // The Y axis along the direction (out of the surface for impacts), the
        // other two from whichever world axis lies further from it.
        const qrn::Vector3 n = qrn::normalized_or_zero(at.direction);
        if (std::fabs(n.z) > std::fabs(n.x)) {
            const qrn::Vector3 u = qrn::normalized_or_zero(qrn::cross({1, 0, 0}, n));
            halo->x_axis_ = qrn::cross(n, u);
            halo->y_axis_ = n;
            halo->z_axis_ = u;
        } else {
            const qrn::Vector3 u = qrn::normalized_or_zero(qrn::cross(n, {0, 0, 1}));
            halo->x_axis_ = u;
            halo->y_axis_ = n;
            halo->z_axis_ = qrn::cross(u, n);
        }
    }
    halo->end_time_ = game_time(world_) + settings_.duration - age;
    halo->ramp_.rate = 1.0f;
    halo->ramp_.set_value(age);
    halo->start_ = at.position;
    halo->in_use_ = true;
    return halo;
}

void HaloEffect::Instance::update()
{
    const Channels& channels = owner_->channels_;
    qrn::Vector3 position = start_;
    if (channels.position != nullptr) {
        qrn::Vector3 p;
        channels.position->value_at(&ramp_, &p);
        position = x_axis_ * p.x + y_axis_ * p.y + z_axis_ * p.z + start_;
    }
    billboard_.x = position.x;
    billboard_.y = position.y;
    billboard_.z = position.z;
    if (channels.opacity != nullptr) {
        float opacity = 1.0f;
        channels.opacity->value_at(&ramp_, &opacity);
        // Kept within a byte: key values outside 0..1 would spill into the other channels.
        const auto k = static_cast<std::uint32_t>(std::fmin(std::fmax(255.0f * opacity, 0.0f), 255.0f));
        billboard_.colour = owner_->blend_mode_ == kPremultiplied ? k * 0x010101u : k * 0x01000000u + 0xFFFFFFu;
    }
    if (channels.size != nullptr) channels.size->value_at(&ramp_, &billboard_.size);
    if (channels.rotation != nullptr) channels.rotation->value_at(&ramp_, &billboard_.angle);
}

bool HaloEffect::Instance::is_alive() { return game_time(owner_->world_) <= end_time_; }

void HaloEffect::Instance::render(qrn::RenderDevice&)
{
    if (is_visible() && is_alive() && owner_->group_ != nullptr) owner_->group_->billboards.push_back(billboard_);
}

void HaloEffect::Instance::destroy()
{
    if (!in_use_) return;
    in_use_ = false;
    owner_->pool_.give_back(this);
}

}  // namespace EffectClasses
