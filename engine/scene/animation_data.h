#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/persist/persistent_object.h"

namespace qrn {

class Animatable;

// A list of animatable objects (not owned) from a model file.
//
// Record (after the persistent name): an 8-byte block kept as read and written
// back unchanged, u32 count, then count object ids (0 for none).
class AnimationData : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x5DC011B8;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for a count the record cannot hold, before
    // anything is resized; ids of objects that are no Animatable resolve to null.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // Stored and loaded; nothing in the engine interprets it.
    std::array<std::uint32_t, 2> stored_block{};
    std::vector<Animatable*> objects;
};

}  // namespace qrn
