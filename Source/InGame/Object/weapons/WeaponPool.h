#pragma once

#include <memory>

#include "engine/render/renderable.h"

class ChockWave;
class GameWorld;

// The live weapon objects of a map (bullets, rockets, cartridge cases,
// craters) in fixed slots, and the shock-wave rings. One per map, owned by
// the play field.
class WeaponPool : public qrn::Renderable {
public:
    explicit WeaponPool(GameWorld* world);
    ~WeaponPool() override;
    WeaponPool(const WeaponPool&) = delete;
    WeaponPool& operator=(const WeaponPool&) = delete;

    // Once per frame.
    void update();
    void render(qrn::RenderDevice& device) override;
    // The shock-wave rings (owned).
    ChockWave* shock_wave();

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
