#include "tests/fakes/effects/FakeEffects.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

// ---- EffectManager ----

EffectManager::EffectManager(GameWorld*) : state_(std::make_unique<State>()) {}
EffectManager::~EffectManager() = default;
void EffectManager::load(qrn::Archive&) { state_->log.add("load"); }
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

// ---- TextureManager ----

namespace {

// The shared stand-in texture: never dereferenced by the fakes' users.
qrn::Texture* dummy_texture() { return reinterpret_cast<qrn::Texture*>(alignof(std::max_align_t) * 16); }

}  // namespace

TextureManager::TextureManager(qrn::RenderDevice&) : state_(std::make_unique<State>())
{
    state_->fatal_error = [](const std::string& name) {
        throw std::runtime_error("TextureManager - missing texture: " + name);
    };
}

TextureManager::~TextureManager() = default;
void TextureManager::set_map_folder(const std::string& folder) { state_->log.add("set_map_folder", folder); }
void TextureManager::set_common_folder(const std::string& folder) { state_->log.add("set_common_folder", folder); }

qrn::Texture* TextureManager::load_texture(const std::string& folder, const std::string& name, bool mipmaps,
                                           bool compress, bool shared)
{
    state_->log.add("load_texture", folder, name, mipmaps, compress, shared);
    if (std::find(state_->available.begin(), state_->available.end(), name) == state_->available.end()) {
        state_->fatal_error(name);
        return nullptr;
    }
    ++state_->uses[name];
    return dummy_texture();
}

qrn::Texture* TextureManager::load_cubic_texture(const std::string& folder, const std::string& name)
{
    return load_texture(folder, name, false, false, true);
}

void TextureManager::release_texture(qrn::Texture* texture) { state_->log.add("release_texture", texture); }

// ---- ChockWave ----

ChockWave::ChockWave(GameWorld*) : state_(std::make_unique<State>()) {}
ChockWave::~ChockWave() = default;
void ChockWave::start(const qrn::Vector3& position, float radius) { state_->log.add("start", position, radius); }
void ChockWave::update() { state_->log.add("update"); }
void ChockWave::render(qrn::RenderDevice&) { state_->log.add("render"); }
