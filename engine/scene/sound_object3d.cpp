#include "engine/scene/sound_object3d.h"

#include "engine/io/archive.h"
#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/scene/sound.h"
#include "engine/script/constant_values.h"

namespace qrn {

namespace {

// A refresh is due from this much accumulated ramp time on; each one takes off
// the longer period, so after the first the next comes 0.4 s later.
constexpr float kRefreshThreshold = 0.04f;
constexpr float kRefreshPeriod = 0.4f;

}  // namespace

SoundObject3D::SoundObject3D() { replace_cache_flags(0xFFFFFFFFu); }

SoundObject3D::~SoundObject3D() = default;

void SoundObject3D::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    read_values(archive, settings_.data(), settings_.size());
    references.add_reference(read_value<std::uint32_t>(archive), sound_);
}

void SoundObject3D::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    archive.checked_write(settings_.data(), static_cast<std::uint32_t>(settings_.size()));
    write_value(archive, references.reference_id(sound_));
}

void SoundObject3D::update_transforms()
{
    Object3D::update_transforms();
    if (!source_) return;
    accumulator_ += time_ramp()->delta();
    if (accumulator_ < kRefreshThreshold) return;
    accumulator_ -= kRefreshPeriod;
    const Matrix& m = object_to_world();
    source_->set_position(Vector3(m.m[3][0], m.m[3][1], m.m[3][2]));
    source_->set_velocity(Vector3());
    source_->set_orientation(Vector3(m.m[2][0], m.m[2][1], m.m[2][2]));
}

void SoundObject3D::bind(const ScopeHandle& scope, MemberList& members)
{
    Object3D::bind(scope, members);
    members.method("play_sound", this, &SoundObject3D::script_play_sound);
    members.method("pause_sound", this, &SoundObject3D::script_pause_sound);
    members.method("stop_sound", this, &SoundObject3D::script_stop_sound);
}

ValueHandle SoundObject3D::script_play_sound(ValueList& arguments)
{
    if (source_ && arguments.empty()) source_->play(source_->current_position(), 0);
    return Void::instance();
}

ValueHandle SoundObject3D::script_pause_sound(ValueList& arguments)
{
    if (source_ && arguments.empty()) source_->pause();
    return Void::instance();
}

ValueHandle SoundObject3D::script_stop_sound(ValueList& arguments)
{
    if (source_ && arguments.empty()) {
        source_->play(0.0f, 0);
        source_->pause();
    }
    return Void::instance();
}

}  // namespace qrn
