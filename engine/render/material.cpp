#include "engine/render/material.h"

#include <stdexcept>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/render/render_method_registry.h"
#include "engine/render/texture.h"
#include "engine/scene/engine_context.h"

namespace qrn {

namespace {

// The method name for the maps a material carries, or null when none fits.
const char* method_name(bool bump, bool distortion, bool diffuse, bool self_illumination, bool environment)
{
    if (bump) {
        if (environment) return "EnvironmentalReflectionBump";
        return diffuse ? "DiffuseBump" : nullptr;
    }
    if (distortion) return self_illumination ? "EMBMDistortedSelfIllumination" : nullptr;
    if (!diffuse) return nullptr;
    if (self_illumination) return "DiffuseSelfIllumination";
    return environment ? "DiffuseEnvironmentalReflection" : "Diffuse";
}

}  // namespace

void Material::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    flags = read_value<std::uint32_t>(archive);
    blend = read_value<std::uint32_t>(archive);
    first_colour = read_value<std::array<float, 4>>(archive);
    second_colour = read_value<std::array<float, 4>>(archive);
    opacity = read_value<float>(archive);
    second_value = read_value<float>(archive);
    for (Texture*& map : maps) references.add_reference(read_value<std::uint32_t>(archive), map);
    render_method_ = nullptr;
}

void Material::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    write_value(archive, flags);
    write_value(archive, blend);
    write_value(archive, first_colour);
    write_value(archive, second_colour);
    write_value(archive, opacity);
    write_value(archive, second_value);
    for (const Texture* map : maps) write_value(archive, references.reference_id(map));
}

RenderMethod* Material::render_method()
{
    if (render_method_) return render_method_;
    EngineContext* context = EngineContext::instance();
    if (!context) return nullptr;
    const RenderMethodRegistry& registry = context->render_methods();
    if (const char* name =
            method_name(maps[kBump], maps[kDistortion], maps[kDiffuse], maps[kSelfIllumination], maps[kEnvironment])) {
        render_method_ = registry.find_method(name);
    }
    if (!render_method_) render_method_ = registry.find_method("Gouraud");
    return render_method_;
}

void MaterialGroup::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    const auto count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{count} * 4 > bytes_left(archive)) {
        throw std::runtime_error("MaterialGroup::load() the count exceeds the record in '" + archive.name() + "'");
    }
    materials.assign(count, nullptr);
    for (Material*& material : materials) references.add_reference(read_value<std::uint32_t>(archive), material);
}

void MaterialGroup::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    write_value(archive, static_cast<std::uint32_t>(materials.size()));
    for (const Material* material : materials) write_value(archive, references.reference_id(material));
}

}  // namespace qrn
