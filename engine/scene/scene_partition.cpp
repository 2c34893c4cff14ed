#include "engine/scene/scene_partition.h"

#include <stdexcept>

#include "engine/io/archive_values.h"
#include "engine/persist/reference_map.h"
#include "engine/scene/renderable_object3d.h"

namespace qrn {

static_assert(sizeof(Bounds) == 32, "the bounds block is eight 32-bit words");

void ScenePartition::load(Archive& archive, ReferenceMap& references)
{
    Object3D::load(archive, references);
    const auto bounds = read_value<Bounds>(archive);
    const auto count = read_value<std::uint32_t>(archive);
    if (std::uint64_t{count} * sizeof(std::uint32_t) > bytes_left(archive)) {
        throw std::runtime_error("ScenePartition::load() the member count exceeds the record of '" + name() + "'");
    }
    partition_bounds = bounds;
    members.assign(count, nullptr);
    for (RenderableObject3D*& member : members) references.add_reference(read_value<std::uint32_t>(archive), member);
}

void ScenePartition::save(Archive& archive, ReferenceMap& references) const
{
    Object3D::save(archive, references);
    write_value(archive, partition_bounds);
    write_value(archive, static_cast<std::uint32_t>(members.size()));
    for (const RenderableObject3D* member : members) write_value(archive, references.reference_id(member));
}

}  // namespace qrn
