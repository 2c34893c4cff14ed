#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <vector>

#include "engine/persist/persistent_object.h"
#include "engine/scene/object3d.h"
#include "engine/scene/uploadable_resource.h"

namespace qrn {

// A point or directional light of the scene. Its world matrix gives its
// position (row 3) and, negated, its direction (row 2); animation channels 2
// (colour, vector), 3 (intensity, float) and 4 (range, float) drive it.
// Destroying a light tells every render device.
//
// Record (after the scene-node part): a flag byte, type (u32), colour (four
// floats), start and range (floats), and one more u32.
class Light final : public Object3D, public UploadableResource {
public:
    static constexpr std::uint32_t type_id = 0xFFA13B80;
    // The cached-flag bit that says the light must be uploaded again.
    static constexpr std::uint32_t kChanged = 8;
    enum Type : std::uint32_t { kPoint = 1, kDirectional = 3 };

    ~Light() override;

    bool is_a(std::uint32_t id) const override { return id == type_id || Object3D::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;
    // The node's update, then the colour (channel 2 times the intensity of
    // channel 3, white 255 and 1.0 by default) and the range (channel 4); each
    // sets the changed flag.
    void update_transforms() override;

    std::uint32_t type = kPoint;
    // Red, green, blue and alpha; the device uses red, green and blue.
    std::array<float, 4> colour{1, 1, 1, 1};
    // Where the light's reach begins, for choosing lights per object.
    float start = 0.0f;
    float range = FLT_MAX;
    // Stored and loaded; nothing in the engine reads them.
    std::uint32_t stored_word = 14;
    bool stored_flag = true;
};

// A list of lights (not owned) that lights a model. Record (after the name):
// u32 count, then count object ids.
class LightSet final : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x33552583;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for a count the record cannot hold.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    std::vector<Light*> lights;
};

}  // namespace qrn
