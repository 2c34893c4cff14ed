#include "engine/render/light.h"

#include <stdexcept>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/render/device_set.h"

namespace qrn {

namespace {

constexpr std::size_t kColourChannel = 2;
constexpr std::size_t kIntensityChannel = 3;
constexpr std::size_t kRangeChannel = 4;

}  // namespace

Light::~Light() { DeviceSet::light_destroyed(this); }

void Light::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    stored_flag = read_value<std::uint8_t>(archive) != 0;
    type = read_value<std::uint32_t>(archive);
    colour = read_value<std::array<float, 4>>(archive);
    start = read_value<float>(archive);
    range = read_value<float>(archive);
    stored_word = read_value<std::uint32_t>(archive);
}

void Light::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    write_value(archive, static_cast<std::uint8_t>(stored_flag ? 1 : 0));
    write_value(archive, type);
    write_value(archive, colour);
    write_value(archive, start);
    write_value(archive, range);
    write_value(archive, stored_word);
}

void Light::update_transforms()
{
    Object3D::update_transforms();
    if (has_controller(kIntensityChannel) || has_controller(kColourChannel)) {
        float intensity = 1.0f;
        evaluate_float(kIntensityChannel, &intensity);
        Vector3 c(255.0f, 255.0f, 255.0f);
        evaluate_vector3(kColourChannel, &c);
        colour[0] = c.x * intensity;
        colour[1] = c.y * intensity;
        colour[2] = c.z * intensity;
        set_cache_flags(kChanged);
    }
    if (has_controller(kRangeChannel)) {
        evaluate_float(kRangeChannel, &range);
        set_cache_flags(kChanged);
    }
}

void LightSet::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    const auto count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{count} * 4 > bytes_left(archive)) {
        throw std::runtime_error("LightSet::load() the count exceeds the record in '" + archive.name() + "'");
    }
    lights.assign(count, nullptr);
    for (Light*& light : lights) references.add_reference(read_value<std::uint32_t>(archive), light);
}

void LightSet::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    write_value(archive, static_cast<std::uint32_t>(lights.size()));
    for (const Light* light : lights) write_value(archive, references.reference_id(light));
}

}  // namespace qrn
