#include "Source/InGame/Object/weapons/EventLists.h"

#include <cstring>
#include <stdexcept>

#include "Source/GameWorld/GameWorld.h"
#include "Source/GameWorld/PlayFieldDescription.h"
#include "Source/InGame/Object/weapons/ProjectileManager.h"
#include "Source/Landscape/ObjectManager.h"
#include "engine/io/zml_node.h"
#include "engine/scene/object3d.h"
#include "platform/win32/debug_output.h"

namespace ProjectileClasses {

void read_event_lists(const qrn::ZMLNode& element, DefinitionReader& reader, std::initializer_list<EventList> lists)
{
    for (auto child = element.children_begin(); child != element.children_end(); ++child) {
        const std::string& name = (*child)->name();
        for (const EventList& list : lists) {
            if (name == list.first) {
                reader.read_list(**child, *list.second);
                break;
            }
        }
    }
}

ObjectManager* object_manager_of(const ProjectileManager& manager)
{
    GameWorld* world = manager.world();
    return world != nullptr ? world->playfield().object_manager() : nullptr;
}

qrn::Object3D* create_model(ObjectManager* objects, const std::string& folder, const std::string& name,
                            std::uint32_t class_id, bool owner_drawn)
{
    if (objects == nullptr) return nullptr;
    try {
        return objects->create_object(folder, name, class_id, true, owner_drawn);
    } catch (const std::runtime_error& error) {
        win32::OutputDebugStringA(std::string("projectile model: ") + error.what() + "\n");
        return nullptr;
    }
}

}  // namespace ProjectileClasses
