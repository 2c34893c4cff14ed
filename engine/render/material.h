#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/persist/persistent_object.h"

namespace qrn {

class RenderMethod;
class Texture;

// A surface of a model: colours, blending, texture maps and, chosen from the
// maps it carries, the render method that draws it.
//
// Record (after the name): flags, blend (u32 each), first colour, second
// colour (four floats each), opacity, second value (floats), then the object
// ids of the diffuse, self-illumination, bump, distortion and environment maps.
class Material final : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x3C54609C;

    // Bits of flags.
    static constexpr std::uint32_t kWireframe = 1;
    static constexpr std::uint32_t kTwoSided = 2;
    // Values of blend.
    enum Blend : std::uint32_t { kOpaque = 0, kAlphaBlend = 1, kAdditive = 2 };
    // Indices of maps.
    enum Map : std::size_t { kDiffuse = 0, kSelfIllumination, kBump, kDistortion, kEnvironment };

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    // The render method of this surface from the engine context's registry:
    // by which maps are present ("Diffuse", "DiffuseSelfIllumination",
    // "DiffuseEnvironmentalReflection", "DiffuseBump",
    // "EnvironmentalReflectionBump", "EMBMDistortedSelfIllumination"), else
    // "Gouraud". Kept once found; null (and chosen again next time) when
    // neither is defined or no engine context exists.
    RenderMethod* render_method();

    std::uint32_t flags = 0;
    std::uint32_t blend = kOpaque;
    std::array<float, 4> first_colour{1, 1, 1, 1};
    std::array<float, 4> second_colour{0, 0, 0, 0};
    float opacity = 1.0f;
    float second_value = 0.0f;
    // Not owned: textures of the same model file.
    std::array<Texture*, 5> maps{};

private:
    RenderMethod* render_method_ = nullptr;
};

// The materials of one model file (not owned). Record (after the name): u32
// count, then count object ids.
class MaterialGroup final : public PersistentObject {
public:
    static constexpr std::uint32_t type_id = 0x29276B1D;

    bool is_a(std::uint32_t id) const override { return id == type_id || PersistentObject::is_a(id); }
    std::uint32_t class_id() const override { return type_id; }
    // Throws std::runtime_error for a count the record cannot hold.
    void load(Archive& archive, ReferenceMap& references) override;
    void save(Archive& archive, ReferenceMap& references) const override;

    std::vector<Material*> materials;
};

}  // namespace qrn
