#include "Source/InGame/Object/effects/EffectManager.h"

#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/effects/EffectManagerState.h"
#include "Source/InGame/Object/effects/EffectReader.h"
#include "Source/InGame/Object/effects/TextureManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "Source/Shell/context.h"
#include "engine/core/live_list.h"
#include "engine/io/archive.h"
#include "engine/io/zml_file.h"
#include "engine/io/zml_node.h"

const std::array<const char*, EffectManager::kFixedEffects> EffectManager::State::kFixedNames = {
    "landscape_ricochet", "object_ricochet", "car_ricochet", "landscape_rocket", "object_rocket", "car_gib"};

qrn::BillboardGroup* EffectManager::State::billboard_group(const std::string& image, std::uint32_t blend_mode)
{
    const auto found = groups.find({image, blend_mode});
    if (found != groups.end()) return found->second;
    qrn::BillboardGroup* group = adopt(std::make_unique<qrn::BillboardGroup>());
    groups.emplace(std::make_pair(image, blend_mode), group);
    group->set_blend_mode(blend_mode);
    auto texture = textures.find(image);
    if (texture == textures.end()) {
        qrn::Texture* loaded = nullptr;
        ObjectManager* objects = world != nullptr ? world->playfield().object_manager() : nullptr;
        if (TextureManager* manager = objects != nullptr ? objects->texture_manager() : nullptr)
            loaded = manager->load_texture(kTexturesFolder, image, true, true, true);
        texture = textures.emplace(image, loaded).first;
    }
    group->texture = texture->second;
    return group;
}

EffectManager::EffectManager(GameWorld* world) : state_(std::make_unique<State>()) { state_->world = world; }

EffectManager::~EffectManager()
{
    // Instances go back to their producers before the producers go.
    for (EffectClasses::EffectInstance* instance : state_->live) instance->destroy();
    state_->live.clear();
    state_->producers.clear();
    state_->adopted.clear();
}

void EffectManager::load(qrn::Archive& archive, bool enciphered)
{
    State& s = *state_;
    const qrn::ZMLNode root = qrn::read_zml(archive, enciphered);

    const Context* context = Context::instance();
    EffectClasses::EffectReader reader(s, context != nullptr ? context->effect_level : 0);
    auto named = reader.read_definitions(root, archive.name());

    // The fixed names take their slots; every other name gets the next id in
    // byte-wise name order.
    for (auto& [name, producer] : named) {
        // A name defined by an earlier load keeps its producer: its instances may still run.
        if (s.ids.contains(name)) continue;
        int id = -1;
        for (int fixed = 0; fixed < kFixedEffects; ++fixed) {
            if (name == State::kFixedNames[static_cast<std::size_t>(fixed)]) id = fixed;
        }
        if (id < 0) {
            id = static_cast<int>(s.producers.size());
            s.producers.push_back(std::move(producer));
        } else {
            s.producers[static_cast<std::size_t>(id)] = std::move(producer);
        }
        s.ids[name] = id;
    }
}

int EffectManager::find_effect(std::string name) const
{
    const auto found = state_->ids.find(name);
    return found == state_->ids.end() ? -1 : found->second;
}

bool EffectManager::spawn_effect(int id, const EffectTransform* transform, float age)
{
    State& s = *state_;
    if (id < 0 || static_cast<std::size_t>(id) >= s.producers.size()) return false;
    EffectClasses::EffectProducer* producer = s.producers[static_cast<std::size_t>(id)].get();
    if (producer == nullptr) return false;
    EffectClasses::EffectInstance* instance = producer->create_instance(transform, age);
    if (instance == nullptr) return false;
    // Effects that act only when they start end here.
    if (instance->is_alive())
        s.live.push_back(instance);
    else
        instance->destroy();
    return true;
}

void EffectManager::update()
{
    using EffectClasses::EffectInstance;
    qrn::update_live_list(
        state_->live, [](EffectInstance& instance) { instance.update(); },
        [](EffectInstance& instance) { return instance.is_alive(); },
        [](EffectInstance& instance) { instance.destroy(); });
}

void EffectManager::render(qrn::RenderDevice& device)
{
    if (!is_visible()) return;
    for (auto& [key, group] : state_->groups) group->billboards.clear();
    for (EffectClasses::EffectInstance* instance : state_->live) {
        if (instance->is_alive()) instance->render(device);
    }
    // One batch per image and blend mode, after every other effect of the frame.
    for (auto& [key, group] : state_->groups) group->render(device);
}
