#include "engine/scene/animation_data.h"

#include <stdexcept>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/scene/animatable.h"

namespace qrn {

void AnimationData::load(Archive& archive, ReferenceMap& references)
{
    PersistentObject::load(archive, references);
    const auto block = read_value<std::array<std::uint32_t, 2>>(archive);
    const auto count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{count} * sizeof(std::uint32_t) > bytes_left(archive)) {
        throw std::runtime_error("AnimationData::load() the object count exceeds the record of '" + name() + "'");
    }
    stored_block = block;
    objects.assign(count, nullptr);
    for (Animatable*& object : objects) references.add_reference(read_value<std::uint32_t>(archive), object);
}

void AnimationData::save(Archive& archive, ReferenceMap& references) const
{
    PersistentObject::save(archive, references);
    write_value(archive, stored_block);
    write_value(archive, static_cast<std::uint32_t>(objects.size()));
    for (const Animatable* object : objects) write_value(archive, references.reference_id(object));
}

}  // namespace qrn
