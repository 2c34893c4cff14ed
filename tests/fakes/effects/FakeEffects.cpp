#include "tests/fakes/effects/FakeEffects.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

// ---- EffectManager ----

EffectManager::EffectManager(GameWorld*) : state_(std::make_unique<State>()) { ++fake_effects::live_effect_managers; }
EffectManager::~EffectManager() { --fake_effects::live_effect_managers; }
void EffectManager::load(qrn::Archive&, bool enciphered) { state_->log.add("load", enciphered); }
void EffectManager::update() { state_->log.add("update"); }
void EffectManager::render(qrn::RenderDevice&) { state_->log.add("render"); }

int EffectManager::find_effect(std::string name) const
{
    const auto found = state_->ids.find(name);
    return found == state_->ids.end() ? -1 : found->second;
}

bool EffectManager::spawn_effect(int id, const EffectTransform* transform, float age)
{
    state_->log.add("spawn_effect", id, transform ? transform->position : qrn::Vector3{}, age);
    bool known = false;
    for (const auto& [name, value] : state_->ids) known = known || value == id;
    if (!known) return false;
    state_->spawns.push_back({id, transform ? *transform : EffectTransform{}, age});
    return true;
}
