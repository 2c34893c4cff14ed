#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "Source/InGame/Object/effects/EffectClasses.h"
#include "Source/InGame/Object/effects/EffectManagerState.h"
#include "engine/io/file_archive_locator.h"

namespace qrn {
class ZMLNode;
}

namespace EffectClasses {

// Turns effect definition elements into producers, building their resources
// at once (halo batches and textures, 3D samples, the shock-wave rings).
// Linked files are read from the effects folder, plain or enciphered. Every
// refused file throws std::runtime_error: an unnamed effect, a halo without
// an image, a 3D sound without a file, a missing linked file, a link outside
// the effects folder, a circular link and nesting deeper than kMaxDepth.
class EffectReader {
public:
    static constexpr int kMaxDepth = 32;

    // state: the manager being loaded; effect_level picks the "lod" stages.
    EffectReader(EffectManager::State& state, int effect_level);

    // The named effects of a definition file's root, the first definition of
    // a name winning; `file` names the file in errors.
    std::map<std::string, std::unique_ptr<EffectProducer>> read_definitions(const qrn::ZMLNode& root,
                                                                              const std::string& file);
    // The producer of one effect element; null for elements that yield nothing.
    std::unique_ptr<EffectProducer> parse_effect(const qrn::ZMLNode& element);

    // Whether a "levels" list ("0,1,2") holds level.
    static bool levels_contain(const std::string& levels, int level);

private:
    // One level of nesting while it lives; throws beyond kMaxDepth.
    class Nested;
    // A link's file value while it is being read.
    class EffectLinkGuard;

    Producers parse_children(const qrn::ZMLNode& element);
    // Nothing for none, the only producer for one, else a group.
    static std::unique_ptr<EffectProducer> combine(Producers producers);
    std::unique_ptr<EffectProducer> read_link(const qrn::ZMLNode& element);
    std::unique_ptr<EffectProducer> read_lod(const qrn::ZMLNode& element);
    std::unique_ptr<EffectProducer> read_halo(const qrn::ZMLNode& element);
    std::unique_ptr<EffectProducer> read_sound(const qrn::ZMLNode& element);
    std::unique_ptr<EffectProducer> read_chock_wave(const qrn::ZMLNode& element);
    std::unique_ptr<EffectProducer> read_trail(const qrn::ZMLNode& element);

    EffectManager::State& state_;
    int effect_level_;
    qrn::FileArchiveLocator folder_;
    std::set<std::string> linking_;
    std::string file_;
    int depth_ = 0;
};

}  // namespace EffectClasses
