#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/vector3.h"
#include "engine/scene/object3d.h"

namespace qrn {

class Sound;

// The playback half of a sound source. Positions are in seconds; repeat 0 plays once.
class SoundPlayback {
public:
    virtual ~SoundPlayback() = default;
    virtual void play(float start_position, std::uint32_t repeat) = 0;
    virtual void pause() = 0;
    virtual float current_position() = 0;
};

// Something that plays a node's sound where the node is: the node places it
// and drives its playback. Deleted through the playback half.
class SoundSource : public virtual SoundPlayback {
public:
    virtual void set_orientation(const Vector3& forward) = 0;
    virtual void set_position(const Vector3& position) = 0;
    virtual void set_velocity(const Vector3& velocity) = 0;
};

// A scene node that carries a sound: it stores a reference to a Sound and 24
// settings bytes (kept, not interpreted), and drives an attached sound source,
// refreshing its placement from the node's world transform every 0.4 seconds
// of the node's time ramp. Without a source it behaves as a plain node; the
// script methods "play_sound", "pause_sound" and "stop_sound" then do nothing.
//
// Record (after the node's record): the 24 settings bytes, then the sound's
// object id (u32, 0 = none).
class SoundObject3D final : public Object3D {
public:
    static constexpr std::uint32_t type_id = 0x75DD3382;
    using Settings = std::array<std::uint8_t, 24>;

    SoundObject3D();
    SoundObject3D(const SoundObject3D&) = delete;
    SoundObject3D& operator=(const SoundObject3D&) = delete;
    ~SoundObject3D() override;

    bool is_a(std::uint32_t id) const override { return id == type_id || Object3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // The node's own update, then, with a source, the placement refresh when due.
    void update_transforms() override;
    void bind(const ScopeHandle& scope, MemberList& members) override;

    Sound* sound() const noexcept { return sound_; }
    void set_sound(Sound* sound) noexcept { sound_ = sound; }
    // Takes over source (null detaches and deletes the old one).
    void set_source(std::unique_ptr<SoundSource> source) noexcept { source_ = std::move(source); }
    SoundSource* source() const noexcept { return source_.get(); }
    const Settings& settings() const noexcept { return settings_; }
    float refresh_accumulator() const noexcept { return accumulator_; }

private:
    ValueHandle script_play_sound(ValueList& arguments);
    ValueHandle script_pause_sound(ValueList& arguments);
    ValueHandle script_stop_sound(ValueList& arguments);

    Sound* sound_ = nullptr;
    std::unique_ptr<SoundSource> source_;
    Settings settings_{};
    float accumulator_ = 0.0f;
};

}  // namespace qrn
