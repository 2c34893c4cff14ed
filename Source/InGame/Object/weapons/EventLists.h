#pragma once

#include <initializer_list>
#include <string>
#include <utility>

#include "Source/InGame/Core/ProjectileShot.h"
#include "Source/InGame/Object/weapons/ProjectileClasses.h"

namespace qrn {
class Object3D;
class RenderableObject3D;
}  // namespace qrn
class GameWorld;
class ObjectManager;

// What the producers with event lists share: reading the named lists of an
// element and running a list for an impact, death or trigger.
namespace ProjectileClasses {

// One named event list of a kind ("on_die", "car_impact" ...).
using EventList = std::pair<const char*, SubProducers*>;

// Appends the sub-producers of every child whose name is in lists to that
// list, in document order; other children are ignored. Nesting deeper than
// the reader allows throws as DefinitionReader::read_list.
void read_event_lists(const qrn::ZMLNode& element, DefinitionReader& reader, std::initializer_list<EventList> lists);

// Runs every sub-producer of list, in order, with shot and context.
inline void run_list(const SubProducers& list, const ProjectileShot& shot, const ShotContext& context)
{
    for (ProjectileSubProducer* producer : list) producer->produce(&shot, &context);
}

// The map's object manager through manager's world, or null.
ObjectManager* object_manager_of(const ProjectileManager& manager);

// Makes a model through the object manager (share on); null when there is no
// object manager or it cannot make one (its error is not passed on: a
// projectile without its model still flies).
qrn::Object3D* create_model(ObjectManager* objects, const std::string& folder, const std::string& name,
                            std::uint32_t class_id, bool owner_drawn);

}  // namespace ProjectileClasses
