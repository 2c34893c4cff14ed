#pragma once

#include <memory>

#include "engine/math/vector3.h"
#include "engine/render/renderable.h"

class GameWorld;

// The expanding shock-wave rings of explosions. Owned by the weapon pool.
class ChockWave : public qrn::Renderable {
public:
    explicit ChockWave(GameWorld* world);
    ~ChockWave() override;
    ChockWave(const ChockWave&) = delete;
    ChockWave& operator=(const ChockWave&) = delete;

    // Starts a ring at position growing to radius.
    void start(const qrn::Vector3& position, float radius);
    void update();
    void render(qrn::RenderDevice& device) override;

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
