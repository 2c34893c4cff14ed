#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Source/InGame/Object/effects/EffectClasses.h"
#include "Source/InGame/Object/effects/EffectManager.h"
#include "engine/persist/persistent_object.h"
#include "engine/scene/billboard_group.h"

namespace qrn {
class Texture;
}

// What the effect manager holds; the definition reader and the halos use it
// while the definitions are read. Main thread only.
struct EffectManager::State {
    // The folder of the effect files and halo images, below the working folder.
    static constexpr const char* kEffectsFolder = "data\\effects\\";
    static constexpr const char* kTexturesFolder = "data\\effects\\textures\\";
    // The names of the fixed ids 0 to 5.
    static const std::array<const char*, kFixedEffects> kFixedNames;

    GameWorld* world = nullptr;
    std::map<std::string, int> ids;
    // Indexed by id; the fixed slots stay empty unless the file defines them.
    std::vector<std::unique_ptr<EffectClasses::EffectProducer>> producers =
        std::vector<std::unique_ptr<EffectClasses::EffectProducer>>(kFixedEffects);
    // Not owned: each instance ends through its destroy.
    std::vector<EffectClasses::EffectInstance*> live;
    // Billboard groups and key-frame channels, deleted with the manager.
    std::vector<std::unique_ptr<qrn::PersistentObject>> adopted;
    std::map<std::pair<std::string, std::uint32_t>, qrn::BillboardGroup*> groups;
    // Halo textures by image name; they stay with the texture manager.
    std::map<std::string, qrn::Texture*> textures;

    // The shared group of (image, blend mode), made with its texture on first
    // use. The texture comes from the world's object manager's texture
    // manager; a missing image is that manager's fatal error. Without one the
    // group has no texture.
    qrn::BillboardGroup* billboard_group(const std::string& image, std::uint32_t blend_mode);
    // Keeps object until the manager goes and answers it.
    template <class Object>
    Object* adopt(std::unique_ptr<Object> object)
    {
        Object* kept = object.get();
        adopted.push_back(std::move(object));
        return kept;
    }
};
