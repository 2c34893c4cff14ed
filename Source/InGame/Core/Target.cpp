#include "Source/InGame/Core/Target.h"

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Core/ClassIds.h"
#include "Source/Landscape/ObjectManager.h"

namespace {

// The object manager that holds the handles of world's targets, or null
// outside a loaded map.
ObjectManager* handle_owner(GameWorld* world)
{
    if (world == nullptr) return nullptr;
    return world->playfield().object_manager();
}

qrn::Vector3 rotated(const qrn::Vector3& offset, const qrn::Matrix* matrix)
{
    if (matrix == nullptr) return offset;
    return offset.x * matrix->row(0) + offset.y * matrix->row(1) + offset.z * matrix->row(2);
}

}  // namespace

Target::Target(float health_value, GameWorld* game_world) : Damageble(health_value, health_value), world(game_world)
{
    ObjectManager* manager = handle_owner(world);
    handle_ = manager != nullptr ? manager->allocate_handle(this) : kNoObject;
}

Target::~Target()
{
    if (ObjectManager* manager = handle_owner(world)) manager->release_handle(handle_);
}

bool Target::is_a(std::uint32_t id) const { return id == class_id::Target || Damageble::is_a(id); }

qrn::Vector3& Target::aim_offset(qrn::Vector3& out) const
{
    out = rotated(aim_offset_local, transform());
    return out;
}

qrn::Vector3& Target::vis_offset(qrn::Vector3& out) const
{
    out = rotated(vis_offset_local, transform());
    return out;
}
