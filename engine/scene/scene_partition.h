#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/object3d.h"

namespace qrn {

class RenderableObject3D;

// A scene node naming a group of drawables and the volume that holds them, so
// that a scene can be kept or dropped by parts. The members are not owned.
//
// Record (after the scene-node part): the 32-byte bounds block, u32 member
// count, then that many object ids (0 for none).
class ScenePartition : public Object3D {
public:
    static constexpr std::uint32_t type_id = 0x745349A2;

    bool is_a(std::uint32_t id) const override { return id == type_id || Object3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for a member count the record cannot hold,
    // before anything is resized; ids of objects that are no drawables resolve
    // to null entries.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // The volume of the part, laid out like a model's bounds block.
    Bounds partition_bounds;
    std::vector<RenderableObject3D*> members;
};

}  // namespace qrn
