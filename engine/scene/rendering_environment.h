#pragma once

#include <cstdint>

namespace qrn {

class Camera;

// The engine's one record of per-frame rendering state that belongs to no
// single drawable: the current camera and the fog settings. The program entry
// creates the one instance before the first world runs; the game writes the
// fields directly every frame, and drawables read them while they render.
class RenderingEnvironment {
public:
    // Registers the instance; throws AssertionException "_instance==0" when one exists.
    RenderingEnvironment();
    virtual ~RenderingEnvironment();

    RenderingEnvironment(const RenderingEnvironment&) = delete;
    RenderingEnvironment& operator=(const RenderingEnvironment&) = delete;

    // The instance; throws AssertionException "_instance!=0" when there is none.
    static RenderingEnvironment* instance();

    // The current camera, not owned; null when none.
    Camera* camera = nullptr;
    // Drawables hand out their exponential-fog parts only while this is on.
    bool fog_enabled = false;
    float fog_density = 0.0f;
    // Packed 0x00RRGGBB.
    std::uint32_t fog_colour = 0;
    // Linear fog distances.
    float fog_start = 0.0f;
    float fog_end = 0.0f;
    // The ambient colour handed out by drawables' light parts, packed 0x00RRGGBB.
    std::uint32_t ambient = 0;

private:
    static inline RenderingEnvironment* instance_ = nullptr;
};

}  // namespace qrn
