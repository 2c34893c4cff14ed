#pragma once

#include <memory>
#include <string>

#include "engine/render/renderable.h"

namespace qrn {
class Archive;
}
class GameWorld;
struct EffectTransform;

// The effects of a map (sparks, smoke, explosions ...) by name and id, and
// the live effect instances it updates and draws. One lives in the play field.
class EffectManager : public qrn::Renderable {
public:
    // The fixed ids of the effects the game starts by number.
    static constexpr int kFixedEffects = 6;

    explicit EffectManager(GameWorld* world);
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // Reads the effect definitions from archive.
    void load(qrn::Archive& archive);
    // Once per frame.
    void update();
    void render(qrn::RenderDevice& device) override;
    // The id of the effect name, -1 when unknown.
    int find_effect(std::string name) const;
    // Starts effect id at transform, age seconds ago; false when nothing started.
    bool spawn_effect(int id, const EffectTransform* transform, float age);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
