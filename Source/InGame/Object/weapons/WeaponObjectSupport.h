#pragma once

#include <cstdint>

#include "Source/InGame/Core/ObjectHandle.h"
#include "engine/math/vector3.h"

class GameWorld;

namespace qrn {
class Object3D;
class RenderDevice;
class RenderableObject3D;
}  // namespace qrn

// Small shared steps of the pool's weapon objects.
namespace weapon_objects {

// The drawable part of a shared model from the pool's cache; null when the
// model is missing or cannot be drawn. Asked once, when an object starts.
qrn::RenderableObject3D* drawable(qrn::Object3D* model);

// Places the shared model at position looking at target (up = world up),
// updates its transforms and draws it. A null model draws nothing.
void draw_model_at(qrn::RenderableObject3D* model, const qrn::Vector3& position, const qrn::Vector3& target,
                   qrn::RenderDevice& device);

// Starts effect id of world's effect manager at age 0 with the transform
// {position; velocity; direction}; nothing without an effect manager.
void start_effect(GameWorld& world, int id, const qrn::Vector3& position, const qrn::Vector3& velocity,
                  const qrn::Vector3& direction);

// Sends the hit of an unknown cause (hit kind 0) on target at world's game
// time through the message router; nothing without a router.
void report_hit(GameWorld& world, ObjectHandle shooter, ObjectHandle target, float damage);

// Whether an object of this hit kind is a target (fort part, car chassis, wheel).
constexpr bool is_target_kind(std::int32_t kind) { return kind == 1 || kind == 2 || kind == 4; }

}  // namespace weapon_objects
