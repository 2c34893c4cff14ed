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

    // Reads the effect definitions (enciphered or plain) from archive, with the
    // files their links name in "data\effects\". The six fixed names take ids 0
    // to 5; every other name gets the next id in byte-wise name order. Throws
    // std::runtime_error for a broken file, a link outside the effects folder,
    // a circular link or nesting deeper than 32; the ids then stay unassigned.
    void load(qrn::Archive& archive, bool enciphered);
    // Once per frame: updates every live effect and ends the finished ones.
    void update();
    // Draws the live effects, then one batch per halo image and blend mode;
    // nothing while invisible.
    void render(qrn::RenderDevice& device) override;
    // The id of the effect name, -1 when unknown.
    int find_effect(std::string name) const;
    // Starts effect id at transform, age seconds of game time ago; false when
    // nothing started (unknown id, empty slot, a random choice without choices).
    bool spawn_effect(int id, const EffectTransform* transform, float age);

    struct State;

private:
    friend struct TestAccess;
    std::unique_ptr<State> state_;
};
