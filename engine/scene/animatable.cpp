#include "engine/scene/animatable.h"

#include <stdexcept>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/scene/controller.h"

namespace qrn {

namespace {

constexpr std::uint32_t kChannelEntryBytes = 12;

}  // namespace

void Animatable::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    const auto count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{count} * kChannelEntryBytes > bytes_left(archive)) {
        throw std::runtime_error("Animatable::load() the channel count exceeds the record of '" + name() + "'");
    }
    channels_.assign(count, AnimationChannel{});
    for (std::size_t k = count; k-- > 0;) {
        AnimationChannel& channel = channels_[k];
        references.add_reference(read_value<std::uint32_t>(archive), channel.controller);
        channel.kind = read_value<std::uint32_t>(archive);
        channel.class_id = read_value<std::uint32_t>(archive);
    }
}

void Animatable::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    write_value(archive, static_cast<std::uint32_t>(channels_.size()));
    for (std::size_t k = channels_.size(); k-- > 0;) {
        const AnimationChannel& channel = channels_[k];
        write_value(archive, references.reference_id(channel.controller));
        write_value(archive, channel.kind);
        write_value(archive, channel.class_id);
    }
}

void Animatable::collect_dependencies(std::vector<Object3D*>& list) const
{
    for (const AnimationChannel& channel : channels_) {
        if (channel.controller) channel.controller->collect_dependencies(list);
    }
}

bool Animatable::has_controller(std::size_t k) const
{
    return k < channels_.size() && channels_[k].controller != nullptr;
}

void Animatable::evaluate_float(std::size_t k, float* out) const
{
    if (!has_controller(k) || channels_[k].kind != AnimationChannel::kFloat) return;
    if (const auto* controller = dynamic_cast<const FloatController*>(channels_[k].controller)) {
        controller->value_at(time_ramp_, out);
    }
}

void Animatable::evaluate_vector3(std::size_t k, Vector3* out) const
{
    if (!has_controller(k) || channels_[k].kind != AnimationChannel::kVector) return;
    if (const auto* controller = dynamic_cast<const Vector3Controller*>(channels_[k].controller)) {
        controller->value_at(time_ramp_, out);
    }
}

void Animatable::evaluate_rotation(std::size_t k, Matrix* out) const
{
    if (!has_controller(k) || channels_[k].kind != AnimationChannel::kRotation) return;
    if (const auto* controller = dynamic_cast<const RotationController*>(channels_[k].controller)) {
        controller->matrix_at(time_ramp_, out);
    }
}

void Animatable::assign(const Animatable& other)
{
    set_name(other.name());
    assign_channels(other.channels_);
}

void Animatable::assign_channels(const std::vector<AnimationChannel>& source)
{
    // Built apart: source may be this object's own channels.
    std::vector<AnimationChannel> channels(source.size());
    for (std::size_t k = 0; k < source.size(); ++k) {
        if (is_a(source[k].class_id)) channels[k] = source[k];
    }
    while (!channels.empty() && channels.back().kind == AnimationChannel::kEmpty) channels.pop_back();
    channels_ = std::move(channels);
}

}  // namespace qrn
