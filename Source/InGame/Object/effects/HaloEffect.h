#pragma once

#include <cstddef>
#include <cstdint>

#include "Source/InGame/Object/effects/EffectClasses.h"
#include "engine/scene/billboard_group.h"
#include "engine/scene/key_controllers.h"
#include "engine/scene/time_ramp.h"

namespace EffectClasses {

// A glowing camera-facing square at the start of an effect that lives for a
// fixed time of game time and animates its offset, opacity, size and rotation
// along key frames on the frame clock. A halo does not draw itself: each
// frame it adds one billboard to the group that all halos of its image and
// blend mode share, and the effect manager draws each group once.
class HaloEffect final : public EffectProducer {
public:
    // Blend mode 1 draws premultiplied colours.
    static constexpr std::uint32_t kPremultiplied = 1;

    // The key-frame channels; each may be null (no keys), none is owned.
    struct Channels {
        qrn::LinearVector3Controller* position = nullptr;
        qrn::LinearFloatController* opacity = nullptr;
        qrn::LinearFloatController* size = nullptr;
        qrn::LinearFloatController* rotation = nullptr;
    };
    struct Settings {
        float duration = 0.5f;  // seconds of game time
        float size = 50.0f;     // while there are no size keys
        bool align = false;     // offsets in a frame whose Y axis is the start direction
    };

    // Instances made at load, so that the first halos of a game allocate
    // nothing; the pool grows in chunks beyond that.
    static constexpr std::size_t kReadyInstances = 64;

    class Instance final : public EffectInstance {
    public:
        // Adds the current billboard to the group while visible and alive.
        void render(qrn::RenderDevice& device) override;
        // Evaluates the channels at the animation time.
        void update() override;
        // True while the game time has not passed the end time.
        bool is_alive() override;
        // Back to the free list (once).
        void destroy() override;
        const qrn::Billboard& billboard() const noexcept { return billboard_; }

    private:
        friend class HaloEffect;
        HaloEffect* owner_ = nullptr;  // set once, when the pool makes the instance
        qrn::Billboard billboard_;
        // The frame's axes; the identity unless the halo aligns to the direction.
        qrn::Vector3 x_axis_{1, 0, 0};
        qrn::Vector3 y_axis_{0, 1, 0};
        qrn::Vector3 z_axis_{0, 0, 1};
        qrn::Vector3 start_;
        qrn::TimeRamp ramp_;
        float end_time_ = 0.0f;
        bool in_use_ = false;
    };

    // group: the shared batch of (image, blend_mode), not owned.
    HaloEffect(GameWorld* world, qrn::BillboardGroup* group, std::uint32_t blend_mode, Settings settings,
               Channels channels);
    // Restarts an instance: the default billboard, the frame, the end time
    // (game time + duration - age) and the animation time (age).
    EffectInstance* create_instance(const EffectTransform* transform, float age) override;

    qrn::BillboardGroup* group() const noexcept { return group_; }
    std::uint32_t blend_mode() const noexcept { return blend_mode_; }
    const Settings& settings() const noexcept { return settings_; }
    const Channels& channels() const noexcept { return channels_; }

private:
    GameWorld* world_;
    qrn::BillboardGroup* group_;
    std::uint32_t blend_mode_;
    Settings settings_;
    Channels channels_;
    qrn::Billboard default_billboard_;
    ChunkedInstancePool<Instance> pool_;
};

}  // namespace EffectClasses
