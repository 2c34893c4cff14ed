#pragma once

#include <memory>

#include "engine/math/vector3.h"
#include "engine/render/renderable.h"

class GameWorld;

// The shock-wave rings of a map: each wave is a textured band that spreads
// over the ground from an impact point, rises and fades out over its lifetime
// (game time). Every active wave is drawn as one 100-vertex ring band whose
// vertices follow the terrain, with the render method "Diffuse" and the ring
// texture "data\effects\weapon_ground\hit_force". Owned by the weapon pool,
// fed by the shock-wave effects; main thread only.
class ChockWave : public qrn::Renderable {
public:
    // Loads the ring texture through the world's object manager's texture
    // manager (a missing file is fatal there) and looks up the render method;
    // world, its play field's object manager and landscape outlive the rings.
    explicit ChockWave(GameWorld* world);
    // Releases the texture.
    ~ChockWave() override;
    ChockWave(const ChockWave&) = delete;
    ChockWave& operator=(const ChockWave&) = delete;

    // Starts a wave at position (x and z count) that reaches radius size when
    // lifetime seconds of game time are over; reuses the inactive record of
    // the highest index, or appends one.
    void add_wave(const qrn::Vector3& position, float size, float lifetime);
    // Ends every wave whose end time is before the game time.
    void expire_waves();
    // Queues one indexed draw per active wave; the rings stay alive and
    // unchanged until the frame ends.
    void render(qrn::RenderDevice& device) override;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
